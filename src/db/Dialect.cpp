/*
 * Supplies the two engine dialects behind Dialect::create: the embedded SQLite file and the
 * PostgreSQL server. Db holds one per connection and asks it for the driver name, session setup,
 * column types, how to convert values before binding, SQL fragments (matching, date arithmetic,
 * rounding, locks, ordering) and how to classify failures as retryable or as a lost connection.
 * Fragments splice table and column names straight into SQL text, while searched values stay ?
 * placeholders. Text search differs most: SQLite keeps an FTS5 trigram table through triggers,
 * with a hold that defers indexing of new rows until release, while the server uses pg_trgm GIN
 * indexes it maintains itself. The static helpers at the end build search patterns and row counts
 * for both engines.
 */
#include "db/Dialect.h"

#include "db/Db.h"
#include "db/JournalMode.h"
#include "db/Money.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <cmath>

#include "db/LibPq.h"

namespace shelvar {

namespace {

// Both a date and a date-time bind as the same text form; a plain date becomes midnight of that
// day.
QString dateTimeText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0)).toString(QLatin1String(kDateTimeFormat));
    return v.toDateTime().toString(QLatin1String(kDateTimeFormat));
}

class SqliteDialect final : public Dialect {
public:
    DbEngine kind() const override { return DbEngine::Sqlite; }
    QString driverName() const override { return QStringLiteral("QSQLITE"); }
    // The busy timeout (10000 ms) makes a connection wait for another workstation's write lock
    // instead of failing at once.
    void configure(QSqlDatabase& db, const DbLocation& location) const override
    {
        db.setDatabaseName(location.path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    // Foreign keys are switched off, and the journal mode is chosen per file path by
    // journal::modeFor.
    QStringList sessionSetup(const DbLocation& location) const override
    {
        return {QStringLiteral("pragma foreign_keys = off"),
                QStringLiteral("pragma journal_mode = ") + journal::modeFor(location.path),
                // Identifiers match without regard to case, and so must like on Latin text.
                QStringLiteral("pragma case_sensitive_like = off")};
    }
    QString catalogName(const QString& name) const override { return name; }
    // An unknown word gives an empty string, as QHash::value returns a default-constructed value.
    // Money is stored as real and date-times as text.
    QString columnType(const QString& word) const override
    {
        static const QHash<QString, QString> types{
            {"ID", "integer primary key autoincrement"},
            {"TEXT", "text"}, {"MEMO", "text"}, {"INT", "integer"},
            {"MONEY", "real"}, {"FLOAT", "real"}, {"DATETIME", "text"},
            {"BOOL", "integer"}, {"IMAGE", "blob"}};
        return types.value(word);
    }
    // Taking the write lock at begin makes two writers queue at the start of a unit rather than
    // collide partway through it.
    QString beginWrite() const override { return QStringLiteral("begin immediate"); }
    // Nulls pass unchanged; dates become text, Money becomes a double and booleans become 1 or 0.
    QVariant bindable(const QVariant& v) const override
    {
        if (v.isNull())
            return v;
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return dateTimeText(v);
        if (v.metaType() == QMetaType::fromType<Money>())
            return v.value<Money>().toDouble(); // four places exactly, as units / 10000
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? 1 : 0;
        return v;
    }
    QString like() const override { return QStringLiteral("like"); }
    QString returningId() const override { return {}; }
    // BEGIN IMMEDIATE already holds the write lock for the whole unit.
    QString forUpdate() const override { return {}; }
    QString lockName() const override { return {}; }
    QString lockTablesForWrite(const QStringList&) const override { return {}; }
    QString boolLiteral(bool value) const override { return value ? QStringLiteral("1") : QStringLiteral("0"); }
    // date() drops the time of day before julianday, so only whole days count: from day d at any
    // hour to day d+3 gives 3, and a later from gives a negative count.
    QString daysBetween(const QString& from, const QString& to) const override
    {
        return QStringLiteral("cast(0 - julianday(date(%1)) + julianday(date(%2)) as integer)").arg(from, to);
    }
    // The day count is joined to a ' days' modifier, so 3 reads '3 days' and -2 reads '-2 days'
    // and goes back.
    QString addDays(const QString& dateTime, const QString& days) const override
    {
        // datetime() keeps the stored "yyyy-MM-dd hh:mm:ss" form.
        return QStringLiteral("datetime(%1, (%2) || ' days')").arg(dateTime, days);
    }
    // Four places match Money's scale on both engines.
    QString roundMoney(const QString& e) const override { return QStringLiteral("round(%1, 4)").arg(e); }
    QString textSearchSetup() const override { return {}; }
    // content='t' makes an external-content index: it stores only trigrams and reads the text from
    // t by rowid. 'rebuild' indexes the rows already present before the triggers take over.
    QStringList textIndexStatements(const QString& t, const QStringList& columns) const override
    {
        // An FTS5 trigram table over the table's own rows, kept by triggers.
        const QString fts = t + QStringLiteral("_fts");
        return QStringList{QStringLiteral("create virtual table %1 using fts5(%2, content='%3', tokenize='trigram')")
                               .arg(fts, columns.join(QStringLiteral(", ")), t),
                           QStringLiteral("insert into %1(%1) values ('rebuild')").arg(fts)}
             + textIndexKeeping(t, columns);
    }
    // While a table is held, new rows are only noted, not indexed. Delete and update triggers test
    // for a pending note rather than the hold, so rows indexed before the hold stay correct in the
    // index.
    QStringList textIndexKeeping(const QString& t, const QStringList& columns) const override
    {
        // fts_hold names the tables held in the open transaction; fts_pending
        // the rows inserted while held. Both are empty outside it.
        const QString fts = t + QStringLiteral("_fts");
        const QString cols = columns.join(QStringLiteral(", "));
        // Builds "new.a, new.b" in the same column order as cols, so values line up with the
        // index's columns.
        const auto prefixed = [&](const QString& prefix) {
            QStringList out;
            for (const QString& c : columns)
                out << prefix + c;
            return out.join(QStringLiteral(", "));
        };
        const QString held = QStringLiteral("exists (select 1 from fts_hold where tbl = '%1')").arg(t);
        const QString pending =
            QStringLiteral("exists (select 1 from fts_pending where tbl = '%1' and id = old.rowid)").arg(t);
        const QString insertNew =
            QStringLiteral("insert into %1(rowid, %2) values (new.rowid, %3);").arg(fts, cols, prefixed(QStringLiteral("new.")));
        // An external-content delete must pass the values that were indexed, which is why it uses
        // the old row.
        const QString deleteOld = QStringLiteral("insert into %1(%1, rowid, %2) values ('delete', old.rowid, %3);")
                                      .arg(fts, cols, prefixed(QStringLiteral("old.")));
        QStringList out{QStringLiteral("create table if not exists fts_hold(tbl text primary key)"),
                        QStringLiteral("create table if not exists fts_pending(tbl text, id integer, primary key (tbl, id)) "
                                       "without rowid")};
        // Existing triggers are dropped first, so the statements can run again and pick up a
        // changed column list.
        for (const char* trigger : {"_ai", "_ai_held", "_ad", "_ad_held", "_au"})
            out << QStringLiteral("drop trigger if exists %1%2").arg(fts, QString::fromLatin1(trigger));
        // A pending row is not in the index yet: deleting it drops the note,
        // and an update needs nothing, as the release reads the row as it is then.
        out << QStringLiteral("create trigger %1_ai after insert on %2 when not %3 begin %4 end").arg(fts, t, held, insertNew)
            << QStringLiteral("create trigger %1_ai_held after insert on %2 when %3 begin "
                              "insert into fts_pending(tbl, id) values ('%2', new.rowid); end")
                   .arg(fts, t, held)
            << QStringLiteral("create trigger %1_ad after delete on %2 when not %3 begin %4 end").arg(fts, t, pending, deleteOld)
            << QStringLiteral("create trigger %1_ad_held after delete on %2 when %3 begin "
                              "delete from fts_pending where tbl = '%2' and id = old.rowid; end")
                   .arg(fts, t, pending)
            << QStringLiteral("create trigger %1_au after update of %2 on %3 when not %4 begin %5 %6 end")
                   .arg(fts, cols, t, pending, deleteOld, insertNew);
        return out;
    }
    // "or ignore" makes holding an already held table harmless.
    QStringList holdTextIndex(const QString& t) const override
    {
        return {QStringLiteral("insert or ignore into fts_hold(tbl) values ('%1')").arg(t)};
    }
    // The pending rows are indexed as they read now, and only then are the notes cleared; clearing
    // first would leave nothing to index. The hold is lifted last.
    QStringList releaseTextIndex(const QString& t, const QStringList& columns) const override
    {
        const QString cols = columns.join(QStringLiteral(", "));
        return {QStringLiteral("insert into %1_fts(rowid, %2) select rowid, %2 from %1 "
                               "where rowid in (select id from fts_pending where tbl = '%1')")
                    .arg(t, cols),
                QStringLiteral("delete from fts_pending where tbl = '%1'").arg(t),
                QStringLiteral("delete from fts_hold where tbl = '%1'").arg(t)};
    }
    // transact therefore never reruns a body on this engine; the first failure goes straight to
    // the caller.
    bool isRetryable(const QString&) const override { return false; }
    // A failed statement leaves the SQLite transaction usable, so the unit can carry on.
    bool failedStatementKeepsTransaction() const override { return true; }
    bool isConnectionLost(const QString&, const QString&, const QSqlDatabase&) const override { return false; }

    // Each condition has one ? for a pattern from containsPattern; escape '\\' matches the
    // backslashes it inserts. Booleans fall to the default case, and their stored 1 or 0 reads as
    // "1" or "0".
    QString contains(const QString& column, ValueKind kind) const override
    {
        switch (kind) {
        case ValueKind::Decimal:
            // A whole number stored as REAL reads "3.0" by cast: the lists show "3".
            return QStringLiteral("(case when %1 = cast(%1 as integer) then cast(cast(%1 as integer) as text) "
                                  "else cast(%1 as text) end) like ? escape '\\'").arg(column);
        case ValueKind::Text:
            return QStringLiteral("%1 like ? escape '\\'").arg(column);
        default:
            return QStringLiteral("cast(%1 as text) like ? escape '\\'").arg(column);
        }
    }
    // Maps index rowids back to the table's key: keyColumn must be among the tableKey values of
    // rows whose trigrams match the bound textIndexPattern phrase.
    QString textIndexCondition(const QString& keyColumn, const QString& table, const QString& tableKey,
                               const QString& column) const override
    {
        return QStringLiteral("%1 in (select %3 from %2 where rowid in (select rowid from %2_fts where %4 match ?))")
            .arg(keyColumn, table, tableKey, column);
    }
    // Spelling out the null placement gives the same order as the server's default: empty cells
    // last ascending, first descending.
    QString orderTerm(const QString& column, bool descending) const override
    {
        return column + (descending ? QStringLiteral(" desc nulls first") : QStringLiteral(" asc nulls last"));
    }
};

class PostgresDialect final : public Dialect {
public:
    DbEngine kind() const override { return DbEngine::Postgres; }
    QString driverName() const override { return QStringLiteral("QPSQL"); }
    // The connect timeout comes from the location (10 seconds unless set).
    void configure(QSqlDatabase& db, const DbLocation& location) const override
    {
        db.setHostName(location.host);
        db.setPort(location.port);
        db.setUserName(location.user);
        db.setPassword(location.password);
        db.setDatabaseName(location.database);
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(location.timeoutSeconds));
    }
    // Keeps notices, such as those from "if not exists" statements, from reaching the client.
    QStringList sessionSetup(const DbLocation&) const override
    {
        return {QStringLiteral("set client_min_messages = warning")};
    }
    // The server folds unquoted identifiers to lower case, so catalogue lookups must use that
    // spelling.
    QString catalogName(const QString& name) const override { return name.toLower(); }
    QString columnType(const QString& word) const override
    {
        static const QHash<QString, QString> types{
            {"ID", "integer generated by default as identity primary key"},
            {"TEXT", "text"}, {"MEMO", "text"}, {"INT", "integer"},
            {"MONEY", "numeric(19,4)"}, {"FLOAT", "double precision"},
            {"DATETIME", "timestamp"}, {"BOOL", "boolean"}, {"IMAGE", "bytea"}};
        return types.value(word);
    }
    // A plain begin; rows that must not change under a unit are locked with forUpdate instead.
    QString beginWrite() const override { return QStringLiteral("begin"); }
    // Money binds as exact decimal text into numeric(19,4); booleans stay booleans for the boolean
    // columns.
    QVariant bindable(const QVariant& v) const override
    {
        if (v.isNull())
            return v;
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return dateTimeText(v);
        if (v.metaType() == QMetaType::fromType<Money>())
            return v.value<Money>().toString(); // exact decimal text into numeric
        return v;
    }
    QString like() const override { return QStringLiteral("ilike"); }
    QString returningId() const override { return QStringLiteral(" returning id"); }
    QString forUpdate() const override { return QStringLiteral(" for update"); }
    // A transaction-level advisory lock keyed by a hash of the bound name; the server releases it
    // at commit or rollback.
    QString lockName() const override { return QStringLiteral("select pg_advisory_xact_lock(hashtext(?))"); }
    // Exclusive mode blocks other writers to the tables but still lets plain reads through.
    QString lockTablesForWrite(const QStringList& tables) const override
    {
        return QStringLiteral("lock table %1 in exclusive mode").arg(tables.join(QStringLiteral(", ")));
    }
    QString boolLiteral(bool value) const override { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    // Subtracting dates gives whole days from minus to; negating gives to minus from, the same
    // sign as on SQLite.
    QString daysBetween(const QString& from, const QString& to) const override
    {
        return QStringLiteral("(-1 * (cast(%1 as date) - cast(%2 as date)))").arg(from, to);
    }
    QString addDays(const QString& dateTime, const QString& days) const override
    {
        return QStringLiteral("(cast(%1 as timestamp) + (%2) * interval '1 day')").arg(dateTime, days);
    }
    // The server has no two-argument round for double precision, so the expression is cast to
    // numeric first.
    QString roundMoney(const QString& e) const override { return QStringLiteral("round(cast(%1 as numeric), 4)").arg(e); }
    QString textSearchSetup() const override { return QStringLiteral("create extension if not exists pg_trgm"); }
    // One GIN trigram index per column, named t_c_trgm, so a plain ilike on that column can use
    // it.
    QStringList textIndexStatements(const QString& t, const QStringList& columns) const override
    {
        QStringList out;
        for (const QString& c : columns)
            out << QStringLiteral("create index %1_%2_trgm on %1 using gin (%2 gin_trgm_ops)").arg(t, c);
        return out;
    }
    // The server keeps its GIN indexes itself, with pending lists of its own.
    QStringList textIndexKeeping(const QString&, const QStringList&) const override { return {}; }
    QStringList holdTextIndex(const QString&) const override { return {}; }
    QStringList releaseTextIndex(const QString&, const QStringList&) const override { return {}; }
    // 40001 is a serialization failure and 40P01 a deadlock; transact reruns the whole body on
    // these, up to five attempts.
    bool isRetryable(const QString& code) const override
    {
        return code == QLatin1String("40001") || code == QLatin1String("40P01");
    }
    // After an error the server aborts the transaction, which is why Db keeps failed statements
    // until the unit rolls back.
    bool failedStatementKeepsTransaction() const override { return false; }
    // Three checks in turn: the error's code class, then libpq's own view of the connection, then
    // the message text.
    bool isConnectionLost(const QString& code, const QString& text, const QSqlDatabase& db) const override
    {
        // Class 08 is a connection exception, 57P01..57P03 a server shutting down
        // or starting; libpq reports a dropped socket without any code.
        if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")))
            return true;
        // A handle that is present but not libpq's gives null from serverHandle and so counts as
        // lost, as does a connection in CONNECTION_BAD.
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        if (handle.isValid()) {
            PGconn* conn = Dialect::serverHandle(db);
            if (conn == nullptr || libpq().PQstatus(conn) == CONNECTION_BAD)
                return true;
        }
        return text.contains(QLatin1String("server closed the connection"), Qt::CaseInsensitive)
            || text.contains(QLatin1String("no connection to the server"), Qt::CaseInsensitive)
            || text.contains(QLatin1String("connection to server"), Qt::CaseInsensitive)
            || text.contains(QLatin1String("terminating connection"), Qt::CaseInsensitive);
    }

    // Each condition takes one ? for a containsPattern pattern, with ilike matching regardless of
    // case.
    QString contains(const QString& column, ValueKind kind) const override
    {
        switch (kind) {
        // trim_scale turns 12.5000 into "12.5", and 3.0000 into "3", as on SQLite.
        case ValueKind::Decimal:
            // numeric(19,4) reads "12.5000" by cast: the lists show "12.5".
            return QStringLiteral("cast(trim_scale(cast(%1 as numeric)) as text) ilike ? escape '\\'").arg(column);
        // Booleans read as '1' or '0', the same text SQLite matches.
        case ValueKind::Boolean:
            return QStringLiteral("(case when %1 then '1' else '0' end) ilike ? escape '\\'").arg(column);
        case ValueKind::Text:
            // A plain ilike on the column is what a pg_trgm index serves.
            return QStringLiteral("%1 ilike ? escape '\\'").arg(column);
        default:
            return QStringLiteral("cast(%1 as text) ilike ? escape '\\'").arg(column);
        }
    }
    // The pg_trgm indexes serve the ilike from contains, so there is no extra index condition.
    QString textIndexCondition(const QString&, const QString&, const QString&, const QString&) const override
    {
        return {};
    }
    QString orderTerm(const QString& column, bool descending) const override
    {
        // The server's own placement (empty cells last ascending, first
        // descending) is what a default btree index gives.
        return column + (descending ? QStringLiteral(" desc") : QStringLiteral(" asc"));
    }
};

} // namespace

// Only a handle whose type is named pg_conn* or PGconn* is read; any other gives null. data()
// points at the stored pointer, which is then copied out.
pg_conn* Dialect::serverHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver names the handle by libpq's struct.
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn* const*>(handle.data());
}

// Rounds up so a nonzero share is never empty: 7 rows at 30 percent is 2.1, giving 3. The 1e-9
// stops floating error on an exact product from adding a row. Nonpositive input gives 0 and 100
// percent or more gives total.
qint64 Dialect::topPercentRows(qint64 total, double percent)
{
    if (total <= 0 || percent <= 0)
        return 0;
    if (percent >= 100)
        return total;
    return qint64(std::ceil(double(total) * percent / 100.0 - 1e-9));
}

// ---- Text search and list order -----------------------------------------

Dialect::ValueKind Dialect::valueKindOf(QMetaType::Type type)
{
    // Any type not listed, strings included, counts as text.
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return ValueKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueKind::Decimal;
    case QMetaType::Bool:
        return ValueKind::Boolean;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return ValueKind::DateTime;
    case QMetaType::QByteArray:
        return ValueKind::Bytes;
    default:
        return ValueKind::Text;
    }
}

// Wraps the text in % and puts a backslash before each \, % and _, so they match literally under
// escape '\\': 50%_off becomes %50\%\_off%.
QString Dialect::containsPattern(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'%';
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    out += u'%';
    return out;
}

// FTS5 reads text inside double quotes as one phrase; inner quotes are doubled, so ab"c becomes
// "ab""c".
QString Dialect::textIndexPattern(const QString& text)
{
    // One phrase: the trigrams of the text, next to each other.
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// toUcs4 counts code points, not UTF-16 units, so a character outside the basic plane counts once;
// shorter text has no trigram to look up.
bool Dialect::servedByTrigrams(const QString& text)
{
    return text.toUcs4().size() >= kTrigramMinLength;
}

// ---- end of text search and list order -----------------------------------

std::unique_ptr<Dialect> Dialect::create(DbEngine kind)
{
    // Any kind other than Postgres gives the embedded dialect.
    if (kind == DbEngine::Postgres)
        return std::make_unique<PostgresDialect>();
    return std::make_unique<SqliteDialect>();
}

} // namespace shelvar
