/*
 * Wraps a named QSqlDatabase connection behind Db, with a Dialect for what differs between SQLite
 * and PostgreSQL. DbLocation turns a connection string or the environment into a location.
 * Db::open adds and opens the connection and runs the dialect's session setup. Statements run
 * through run and exec, or through withKept, which reuses prepared queries cached by their text in
 * keptStatements_. begin, commit and rollback nest with savepoints counted by depth_. fail notes a
 * lost connection, and reconnect repairs it only outside a unit, running the statement once more.
 */
#include "db/Db.h"

#include "db/JournalMode.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QRegularExpression>

namespace shelvar {

DbError::DbError(const QString& message, QString nativeCode, QString statement)
    : std::runtime_error(message.toStdString()), message_(message),
      nativeCode_(std::move(nativeCode)), statement_(std::move(statement))
{
}

namespace {

// Splits "Key=value;..." pairs. For example, "Data Source=h:5433;User ID=u" gives {data source:
// h:5433, user id: u}. Keys are trimmed and lowercased, values kept as written, a part with no "="
// or starting with "=" is skipped, and a later duplicate key replaces an earlier one.
QHash<QString, QString> parseKeyValues(const QString& text)
{
    QHash<QString, QString> out;
    for (const QString& part : text.split(u';')) {
        const int eq = part.indexOf(u'=');
        if (eq <= 0)
            continue;
        out.insert(part.left(eq).trimmed().toLower(), part.mid(eq + 1));
    }
    return out;
}

DbError errorOf(const QSqlError& e, const QString& sql = {})
{
    QString text = e.text().trimmed();
    // An empty driver text gets a fixed message, so the error never shows blank.
    if (text.isEmpty())
        text = QStringLiteral("数据库错误");
    return DbError(text, e.nativeErrorCode(), sql);
}

} // namespace

std::optional<DbLocation> DbLocation::parse(const QString& cs)
{
    const auto kv = parseKeyValues(cs);
    const QString source = kv.value(QStringLiteral("data source")).trimmed();
    if (source.isEmpty())
        return std::nullopt;
    DbLocation location;
    const QString provider = kv.value(QStringLiteral("provider")).trimmed();
    if (provider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0) {
        location.kind = DbEngine::Postgres;
        location.host = source;
        // A trailing port is split off only when it parses as a number. "db:5433" gives host db
        // and port 5433; "db:x" stays whole as the host.
        const int colon = source.lastIndexOf(u':');
        if (colon > 0) {
            bool ok = false;
            const int port = source.mid(colon + 1).toInt(&ok);
            if (ok) {
                location.host = source.left(colon);
                location.port = port;
            }
        }
        location.database = kv.value(QStringLiteral("initial catalog"));
        location.user = kv.value(QStringLiteral("user id"));
        location.password = kv.value(QStringLiteral("password"));
        return location;
    }
    // Another provider (the old program's SQL Server or Access strings) names
    // no file of ours: never take its data source for an SQLite path.
    if (!provider.isEmpty() && provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // No provider, or SQLite, means the data source is a file path.
    location.kind = DbEngine::Sqlite;
    location.path = source;
    return location;
}

QString DbLocation::serverString(const QString& password, const QString& user,
                                     const QString& database, const QString& server)
{
    return QStringLiteral("Provider=PostgreSQL;Password=") + password
        + QStringLiteral(";Persist Security Info=True;User ID=") + user
        + QStringLiteral(";Initial Catalog=") + database
        + QStringLiteral(";Data Source=") + server + QStringLiteral(";");
}

DbLocation DbLocation::sqlite(const QString& path)
{
    DbLocation location;
    location.kind = DbEngine::Sqlite;
    location.path = path;
    return location;
}

std::optional<DbLocation> DbLocation::postgresFromEnvironment(const QString& database)
{
    const QString host = qEnvironmentVariable("SHELVAR_PG_HOST");
    if (host.isEmpty())
        return std::nullopt;
    DbLocation location;
    location.kind = DbEngine::Postgres;
    location.host = host;
    const int port = qEnvironmentVariableIntValue("SHELVAR_PG_PORT");
    // An absent or non-numeric SHELVAR_PG_PORT reads as 0 and falls back to 5432.
    location.port = port ? port : 5432;
    location.user = qEnvironmentVariable("SHELVAR_PG_USER", QStringLiteral("postgres"));
    location.password = qEnvironmentVariable("SHELVAR_PG_PASSWORD");
    location.database = database;
    return location;
}

Db::Db(DbLocation location, QString name, std::unique_ptr<Dialect> dialect)
    : location_(std::move(location)), name_(std::move(name)), dialect_(std::move(dialect))
{
}

std::unique_ptr<Db> Db::open(const DbLocation& location)
{
    // Each Db gets its own connection name from an atomic counter, so connections opened side by
    // side never share a name.
    static QAtomicInt counter;
    const QString name = QStringLiteral("shelvar-%1").arg(counter.fetchAndAddRelaxed(1));
    auto dialect = Dialect::create(location.kind);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(dialect->driverName(), name);
        dialect->configure(db, location);
        // On failure the local handle is reset before removeDatabase, so no copy of the connection
        // is still held when it is removed.
        if (!db.open()) {
            const DbError err = errorOf(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw err;
        }
    }
    std::unique_ptr<Db> out(new Db(location, name, std::move(dialect)));
    out->setUpSession();
    return out;
}

void Db::setUpSession()
{
    for (const QString& statement : dialect_->sessionSetup(location_))
        exec(statement);
}

Db::~Db()
{
    // Cached queries hold the connection, so they are dropped before it is closed and removed.
    failedStatements_.clear();
    keptStatements_.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase Db::connection() const
{
    return QSqlDatabase::database(name_, false);
}

namespace {

bool holdsNul(const QVariant& v)
{
    return v.typeId() == QMetaType::QString && v.toString().contains(QChar(0));
}

} // namespace

void Db::fail(QSqlQuery& q, const QString& sql) const
{
    const QSqlError error = q.lastError();
    // A lost connection is marked for a later reconnect, and the error carries kConnectionLostCode
    // so callers can tell it apart from other errors.
    if (dialect_->isConnectionLost(error.nativeErrorCode(), error.text(), connection())) {
        connectionLost_ = true;
        throw DbError(QStringLiteral("与数据库服务器的连接断开了: %1").arg(error.text().trimmed()),
                      QString::fromLatin1(DbError::kConnectionLostCode), sql);
    }
    throw errorOf(error, sql);
}

QSqlQuery Db::run(const QString& sql, const QVariantList& params) const
{
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    bool ok;
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& p : params)
                q.addBindValue(dialect_->bindable(p));
            ok = q.exec();
        }
    }
    if (ok)
        return q;
    // Inside a unit the failed query is kept in failedStatements_ until commit or rollback clears
    // the list.
    if (depth_ > 0)
        failedStatements_.append(q);
    // fail throws in every case, so control never goes past this call.
    fail(q, sql);
}

void Db::checkValues(const QString& sql, const QVariantList& params) const
{
    // PostgreSQL refuses a NUL inside text and SQLite would cut the text at it
    // in most readers: refused alike on both, before anything is sent.
    for (const QVariant& p : params)
        if (holdsNul(p))
            throw DbError(QStringLiteral("文字中含有不可见的空字符(NUL)，不能保存，请删去后再试。"), {}, sql);
    // A connection lost earlier is reopened here only when no unit is open.
    if (connectionLost_ && depth_ == 0)
        reconnect();
}

QSqlQuery Db::exec(const QString& sql, const QVariantList& params) const
{
    checkValues(sql, params);
    // A change of the tables' shape makes kept statements stale.
    static const QRegularExpression shapeChange(QStringLiteral("^\\s*(create|alter|drop)\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    // Matches statements such as "CREATE TABLE" or "  drop index" at the start of the text. It
    // empties the whole cache, and only when there is something cached.
    if (!keptStatements_.isEmpty() && shapeChange.match(sql).hasMatch())
        keptStatements_.clear();
    try {
        return run(sql, params);
    } catch (const DbError&) {
        // Inside a unit, or for any error other than a lost connection, the error goes on to the
        // caller.
        if (!connectionLost_ || depth_ > 0)
            throw;
    }
    // Outside a unit nothing was half done: open the connection again and
    // run the statement once more.
    reconnect();
    return run(sql, params);
}

QSqlQuery& Db::kept(const QString& sql, bool exactDecimals) const
{
    // Exact-decimal queries are cached under a separate key, because the precision policy is set
    // on the query before prepare. The same select can therefore have two entries.
    const QString key = exactDecimals ? QStringLiteral("exact:") + sql : sql;
    if (auto it = keptStatements_.find(key); it != keptStatements_.end())
        return **it;
    // At 200 entries the cache is emptied whole rather than trimmed.
    if (keptStatements_.size() >= 200)
        keptStatements_.clear();
    auto q = std::make_shared<QSqlQuery>(connection());
    q->setForwardOnly(true);
    if (exactDecimals)
        q->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q->prepare(sql))
        fail(*q, sql);
    keptStatements_.insert(key, q);
    return *q;
}

template <class F>
auto Db::withKept(const QString& sql, const QVariantList& params, F consume, bool exactDecimals) const
{
    // Statements of shape cannot be prepared on the server; they run as they are.
    static const QRegularExpression query(QStringLiteral("^\\s*(select|with)\\b"), QRegularExpression::CaseInsensitiveOption);
    // Parameterless statements that are not queries, such as create or commit, go through exec
    // without caching.
    if (params.isEmpty() && !query.match(sql).hasMatch()) {
        QSqlQuery q = exec(sql);
        return consume(q);
    }
    checkValues(sql, params);
    // There are at most two attempts; the second runs only after a lost connection outside a unit
    // was reopened.
    for (int attempt = 0;; ++attempt) {
        try {
            QSqlQuery& q = kept(sql, exactDecimals);
            for (int i = 0; i < params.size(); ++i)
                q.bindValue(i, dialect_->bindable(params[i]));
            if (!q.exec())
                fail(q, sql);
            auto out = consume(q);
            q.finish(); // an SQLite read ends here, not at the next use
            return out;
        } catch (const DbError&) {
            if (!connectionLost_ || depth_ > 0 || attempt > 0)
                throw;
        }
        reconnect(); // outside a unit nothing was half done: once more
    }
}

void Db::reconnect() const
{
    // The cached queries belong to the dead session, so both lists are emptied before reopening.
    failedStatements_.clear();
    keptStatements_.clear();
    QSqlDatabase db = connection();
    db.close();
    if (!db.open())
        throw DbError(QStringLiteral("与数据库服务器的连接断开了，重新连接也没有成功: %1").arg(db.lastError().text().trimmed()),
                      QString::fromLatin1(DbError::kConnectionLostCode));
    connectionLost_ = false;
    // The session setup is run again on the new connection.
    const_cast<Db*>(this)->setUpSession();
}

int Db::execute(const QString& sql, const QVariantList& params) const
{
    return withKept(sql, params, [](QSqlQuery& q) { return q.numRowsAffected(); });
}

void Db::executeExpecting(int rows, const QString& refusal, const QString& sql, const QVariantList& params) const
{
    // Exactly the given number of rows must change. For example, expecting 1 while the update
    // changes 0 throws ChangeRefused with the refusal text.
    if (execute(sql, params) != rows)
        throw ChangeRefused(refusal, sql);
}

std::optional<QSqlRecord> Db::first(const QString& sql, const QVariantList& params) const
{
    return withKept(sql, params, [](QSqlQuery& q) -> std::optional<QSqlRecord> {
        if (!q.next())
            return std::nullopt;
        return q.record();
    });
}

QList<QSqlRecord> Db::all(const QString& sql, const QVariantList& params) const
{
    return withKept(sql, params, [](QSqlQuery& q) {
        QList<QSqlRecord> rows;
        while (q.next())
            rows.append(q.record());
        return rows;
    });
}

QVariant Db::scalar(const QString& sql, const QVariantList& params) const
{
    // Gives a null QVariant when the query returns no row.
    return withKept(sql, params, [](QSqlQuery& q) { return q.next() ? q.value(0) : QVariant(); });
}

QList<QVariantList> Db::rows(const QString& sql, const QVariantList& params, QSqlRecord* header) const
{
    return withKept(
        sql, params,
        [header](QSqlQuery& q) {
            const QSqlRecord shape = q.record();
            if (header)
                *header = shape;
            const int fields = shape.count();
            QList<QVariantList> out;
            while (q.next()) {
                QVariantList row;
                row.reserve(fields);
                for (int i = 0; i < fields; ++i)
                    row << q.value(i);
                out << row;
            }
            return out;
        },
        true);
}

qint64 Db::insertId(const QString& sql, const QVariantList& params) const
{
    // When the dialect supplies a returning clause, the id comes from the insert's own result row;
    // otherwise it comes from the driver's lastInsertId.
    const QString returning = dialect_->returningId();
    if (!returning.isEmpty())
        return scalar(sql + returning, params).toLongLong();
    return exec(sql, params).lastInsertId().toLongLong();
}

bool Db::hasTable(const QString& table) const
{
    const QStringList tables = connection().tables();
    // The table name is matched without regard to case.
    return std::any_of(tables.begin(), tables.end(), [&](const QString& t) {
        return t.compare(table, Qt::CaseInsensitive) == 0;
    });
}

QStringList Db::columns(const QString& table) const
{
    QStringList out;
    if (!hasTable(table))
        return out;
    const QSqlRecord rec = connection().record(dialect_->catalogName(table));
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

std::optional<QString> Db::knownColumn(const QString& table, const QString& typed) const
{
    // The first lookup for a table caches its column list, and later lookups reuse it. The result
    // is the column's spelling as the table has it; for example, typed " Name " finds "name".
    auto known = typedColumns_.find(table);
    if (known == typedColumns_.end())
        known = typedColumns_.insert(table, columns(table));
    for (const QString& c : *known)
        if (c.compare(typed.trimmed(), Qt::CaseInsensitive) == 0)
            return c;
    return std::nullopt;
}

QSqlRecord Db::columnsOf(const QString& sql, const QVariantList& params, Asked asked) const
{
    // Remembered reuses a shape found earlier for the same text; any other value always asks the
    // database again.
    if (asked == Asked::Remembered) {
        const auto known = statementColumns_.constFind(sql);
        if (known != statementColumns_.constEnd())
            return *known;
    }
    QSqlRecord record;
    // "limit 0", not "where 1 = 0": for the latter the server may still start
    // parallel workers over a large table (about 20 ms) before finding nothing.
    rows(QStringLiteral("select * from (%1) shape_of limit 0").arg(sql), params, &record);
    if (statementColumns_.size() >= 512) // searches of many shapes do not pile up
        statementColumns_.clear();
    statementColumns_.insert(sql, record);
    return record;
}

bool Db::hasColumn(const QString& table, const QString& column) const
{
    return columns(table).contains(column, Qt::CaseInsensitive);
}

void Db::begin()
{
    // A connection lost earlier is reopened before the outermost unit starts, never inside one.
    if (connectionLost_ && depth_ == 0)
        reconnect();
    // The outermost begin starts the transaction. Each deeper begin sets savepoint unitN, with N
    // the depth before it. For example, the second begin sets unit1, which the matching commit
    // releases and rollback rolls back to.
    exec(depth_ == 0 ? dialect_->beginWrite() : QStringLiteral("savepoint unit%1").arg(depth_));
    ++depth_;
}

void Db::commit()
{
    if (depth_ == 1)
        exec(QStringLiteral("commit"));
    else
        exec(QStringLiteral("release savepoint unit%1").arg(depth_ - 1));
    if (--depth_ == 0)
        failedStatements_.clear();
}

void Db::rollback()
{
    if (depth_ == 0)
        return;
    // depth_ drops before any statement runs, and these plain QSqlQuery calls report failure
    // without throwing, so rollback itself never throws. At depth 0 it does nothing.
    --depth_;
    QSqlQuery q(connection());
    if (depth_ == 0) {
        q.exec(QStringLiteral("rollback"));
    } else {
        // Rolling back to the savepoint keeps it, so it is released afterwards to keep the unit
        // names in step with depth_.
        q.exec(QStringLiteral("rollback to savepoint unit%1").arg(depth_));
        q.exec(QStringLiteral("release savepoint unit%1").arg(depth_));
    }
    // Now that the transaction is usable again the server frees them.
    failedStatements_.clear();
}

QDateTime Db::toDateTime(const QVariant& v)
{
    // A null or invalid value gives an invalid QDateTime.
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    const QString s = v.toString().trimmed();
    // Tries the stored format first, then ISO, then a date from the first ten characters at
    // midnight.
    QDateTime t = QDateTime::fromString(s, QLatin1String(kDateTimeFormat));
    if (!t.isValid())
        t = QDateTime::fromString(s, Qt::ISODate);
    if (!t.isValid()) {
        const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            t = QDateTime(d, QTime(0, 0));
    }
    return t;
}

Transaction::~Transaction()
{
    // The destructor rolls back unless commit finished. If db_.commit() throws, done_ stays false
    // and the unit is rolled back here.
    if (!done_)
        db_.rollback();
}

void Transaction::commit()
{
    db_.commit();
    done_ = true;
}

} // namespace shelvar
