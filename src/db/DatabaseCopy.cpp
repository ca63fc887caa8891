/*
 * Copies an SQLite library into an empty PostgreSQL database and checks the result. copyDatabase
 * migrates the source first. Then, in one target transaction, it creates the schema, lists the
 * shared tables and columns with tablesToCopy, empties those tables, and streams each one through
 * the server's COPY in copyTable. appendValue formats every value by the Kind that kindOf takes
 * from the target's declared type. compareDatabases then counts rows and sums the money columns on
 * both sides to build the CopyReport.
 */
#include "db/DatabaseCopy.h"

#include "db/Db.h"
#include "db/Schema.h"

#include <QSqlError>
#include <algorithm>
#include "db/LibPq.h"
#include <QSqlQuery>
#include <QSqlRecord>

namespace shelvar {

namespace {

// Kind comes from the target column's type and decides how appendValue writes a value. Anything
// unrecognised is Text.
enum class Kind { Text, Integer, Money, Real, DateTime, Bool, Bytes };

struct Column {
    QString name;
    Kind kind = Kind::Text;
};

struct Table {
    QString name;
    QList<Column> columns; // those the source has too
    bool identity = false; // an "id" the server numbers
};

// Maps information_schema data_type names. For example, "timestamp without time zone" starts with
// timestamp and becomes DateTime, while "character varying" falls through to Text.
Kind kindOf(const QString& dataType)
{
    if (dataType == QLatin1String("numeric"))
        return Kind::Money;
    if (dataType == QLatin1String("double precision") || dataType == QLatin1String("real"))
        return Kind::Real;
    if (dataType.startsWith(QLatin1String("timestamp")) || dataType == QLatin1String("date"))
        return Kind::DateTime;
    if (dataType == QLatin1String("boolean"))
        return Kind::Bool;
    if (dataType == QLatin1String("bytea"))
        return Kind::Bytes;
    if (dataType == QLatin1String("integer") || dataType == QLatin1String("bigint") || dataType == QLatin1String("smallint"))
        return Kind::Integer;
    return Kind::Text;
}

// The target's tables (bar the version table) with the columns both sides have.
QList<Table> tablesToCopy(Db& source, Db& target)
{
    QList<Table> tables;
    const auto names = target.rows(QStringLiteral("select table_name from information_schema.tables where table_schema = "
                                                  "current_schema() and table_type = 'BASE TABLE' order by table_name"));
    for (const QVariantList& n : names) {
        Table t;
        t.name = n[0].toString();
        // Tables skipped here are neither emptied nor copied, so they keep whatever schema::create
        // put in them.
        if (t.name == QLatin1String("shelvar_schema") || !source.hasTable(t.name))
            continue;
        const auto columns = target.rows(QStringLiteral("select column_name, data_type, is_identity from information_schema.columns "
                                                        "where table_schema = current_schema() and table_name = ? order by ordinal_position"),
                                         {t.name});
        for (const QVariantList& c : columns) {
            const QString name = c[0].toString();
            // Target columns the source lacks are left out of the column list, so the copied rows
            // get the target's defaults there.
            if (!source.hasColumn(t.name, name))
                continue;
            t.columns.append({name, kindOf(c[1].toString())});
            // Any identity column marks the whole table. copyTable then resets the sequence of the
            // column named id.
            if (c[2].toString() == QLatin1String("YES"))
                t.identity = true;
        }
        tables.append(t);
    }
    return tables;
}

// The server connection under the Qt driver, for COPY.
PGconn* serverConnection(Db& db)
{
    PGconn* conn = Dialect::serverHandle(db.connection());
    // A null handle means the target is not a server connection, and the copy stops.
    if (!conn)
        throw DbError(QStringLiteral("目标不是服务器数据库。"));
    return conn;
}

// Text as the embedded database keeps a time ("2024-03-01 10:00:00"), when
// it is a real date and time: it goes to the server as it is, without a
// round trip through QDateTime, which costs more than the rest of a row.
bool isStoredDateTime(const QString& s)
{
    // Checks the fixed positions of yyyy-MM-dd HH:mm:ss. For example, "2024-02-30 10:00:00" has
    // the right shape, but QDate::isValid rejects it, so it takes the slower path through
    // Db::toDateTime.
    if (s.size() != 19 || s[4] != u'-' || s[7] != u'-' || s[10] != u' ' || s[13] != u':' || s[16] != u':')
        return false;
    const auto number = [&](int from, int length) {
        int n = 0;
        for (int i = from; i < from + length; ++i) {
            // A non-digit yields -1, which fails both the date check and the range checks.
            if (s[i] < u'0' || s[i] > u'9')
                return -1;
            n = n * 10 + (s[i].unicode() - '0');
        }
        return n;
    };
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    return QDate::isValid(number(0, 4), number(5, 2), number(8, 2)) && hour >= 0 && hour < 24 && minute >= 0 && minute < 60
        && second >= 0 && second < 60;
}

// Text with COPY's backslash escapes, appended as it is when it needs none.
void appendEscaped(QByteArray& out, const QByteArray& text)
{
    const auto special = [](char ch) { return ch == '\\' || ch == '\t' || ch == '\n' || ch == '\r'; };
    // Most text holds no backslash, tab, newline or carriage return, which COPY would read as
    // escape, field or row markers. Such text is appended in one step.
    if (std::none_of(text.begin(), text.end(), special)) {
        out += text;
        return;
    }
    for (char ch : text) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += ch;
        }
    }
}

// One value in COPY's text form: \N for null, backslash escapes for the rest.
void appendValue(QByteArray& out, const QVariant& v, Kind kind, const Table& t, const Column& c)
{
    // \N is COPY's null marker, so an empty string is still written as empty text, not as null.
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    switch (kind) {
    case Kind::Money:
        out += Money::fromVariant(v).toString().toLatin1();
        return;
    case Kind::Integer:
        // Digits are written directly only when the source holds an integer. Other types, such as
        // text in an integer column, fall through to the escaped text at the end.
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            out += QByteArray::number(v.toLongLong());
            return;
        }
        break;
    case Kind::DateTime: {
        // SQLite keeps times as text; a well-formed one is sent unchanged.
        if (v.typeId() == QMetaType::QString && isStoredDateTime(v.toString())) {
            out += v.toString().toLatin1();
            return;
        }
        const QDateTime d = Db::toDateTime(v);
        // A date the server cannot take stops the copy rather than turn into nothing.
        if (!d.isValid()) {
            // A blank or whitespace-only value becomes null. Any other unparseable value throws,
            // naming the table, column and value, which stops the whole copy.
            if (!v.toString().trimmed().isEmpty())
                throw DbError(QStringLiteral("%1.%2 的值 \"%3\" 不是日期时间, 复制没有进行。").arg(t.name, c.name, v.toString()));
            out += "\\N";
            return;
        }
        out += d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        return;
    }
    case Kind::Bool:
        // Text "true" or any nonzero number gives t. For example, 1 or "true" give t, and 0 or
        // "false" give f.
        out += v.toString() == QLatin1String("true") || v.toLongLong() != 0 ? "t" : "f";
        return;
    case Kind::Bytes:
        // For the bytes 0x01 0xAB this writes \\x01ab. COPY undoes the doubled backslash, and
        // bytea then reads \x01ab.
        out += "\\\\x" + v.toByteArray().toHex(); // bytea's hex form, its backslash escaped
        return;
    default:
        break;
    }
    appendEscaped(out, v.toString().toUtf8());
}

void failCopy(PGconn* conn, const Table& t)
{
    // The table name comes first in the message so the caller sees which table failed.
    throw DbError(QStringLiteral("%1: %2").arg(t.name, QString::fromUtf8(libpq().PQerrorMessage(conn)).trimmed()));
}

// The rows go in through the server's COPY, inside the caller's unit.
void copyTable(Db& source, Db& target, const Table& t, const std::function<void(const QString&, qint64)>& progress)
{
    // A table that shares no columns with the source is left as emptied.
    if (t.columns.isEmpty())
        return;
    QStringList names;
    for (const Column& c : t.columns)
        names << c.name;
    const QString columns = names.join(QLatin1Char(','));

    QSqlQuery read(source.connection());
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("select %1 from %2").arg(columns, t.name)))
        throw DbError(read.lastError().text(), {}, read.lastQuery());

    PGconn* conn = serverConnection(target);
    const LibPq& pq = libpq();
    // Starting COPY must put the connection into COPY_IN. Any other status means the statement was
    // refused.
    PGresult* started = pq.PQexec(conn, QStringLiteral("copy %1(%2) from stdin").arg(t.name, columns).toUtf8().constData());
    const bool copying = pq.PQresultStatus(started) == PGRES_COPY_IN;
    pq.PQclear(started);
    if (!copying)
        failCopy(conn, t);
    QByteArray buffer;
    qint64 done = 0;
    // send hands the buffered rows to libpq and empties the buffer. Any return other than 1 is a
    // failure.
    auto send = [&] {
        if (pq.PQputCopyData(conn, buffer.constData(), int(buffer.size())) != 1)
            failCopy(conn, t);
        buffer.clear();
    };
    try {
        while (read.next()) {
            for (int i = 0; i < t.columns.size(); ++i) {
                if (i > 0)
                    buffer += '\t';
                appendValue(buffer, read.value(i), t.columns[i].kind, t, t.columns[i]);
            }
            buffer += '\n';
            // Rows are flushed every 20000 so the buffer stays bounded. For example, 45000 rows
            // give sends and progress calls at 20000 and 40000, then a final send of 5000 rows.
            if (++done % 20000 == 0) {
                send();
                if (progress)
                    progress(t.name, done);
            }
        }
        send();
    } catch (...) {
        pq.PQputCopyEnd(conn, "stopped");
        while (PGresult* r = pq.PQgetResult(conn))
            pq.PQclear(r);
        throw;
    }
    // Ending without an error message finishes the COPY. Every result that follows must be
    // COMMAND_OK for the table to count as copied.
    if (pq.PQputCopyEnd(conn, nullptr) != 1)
        failCopy(conn, t);
    bool ok = true;
    while (PGresult* r = pq.PQgetResult(conn)) {
        ok = ok && pq.PQresultStatus(r) == PGRES_COMMAND_OK;
        pq.PQclear(r);
    }
    if (!ok)
        failCopy(conn, t);
    if (progress)
        progress(t.name, done);
    // The server numbers the next rows after the copied ones.
    if (t.identity)
        target.scalar(QStringLiteral("select setval(pg_get_serial_sequence('%1', 'id'), coalesce(max(id), 1), max(id) is not null) "
                                     "from %1").arg(t.name));
}

QString moneyUnits(const Db& db, const QString& column)
{
    // Sums are taken in integer ten-thousandths so both engines give exact, comparable totals. For
    // example, 12.5 and 0.25 give 125000 + 2500 = 127500.
    return db.kind() == DbEngine::Postgres ? QStringLiteral("cast(sum(%1 * 10000) as bigint)").arg(column)
                                           : QStringLiteral("sum(cast(round(%1 * 10000) as integer))").arg(column);
}

} // namespace

bool TableCheck::equal() const
{
    // Equal means the same row count and, for each money column, the same source and target sums.
    if (sourceRows != targetRows)
        return false;
    for (const Sum& s : moneySums)
        if (s.source != s.target)
            return false;
    return true;
}

bool CopyReport::equal() const
{
    for (const TableCheck& t : tables)
        if (!t.equal())
            return false;
    return true;
}

QString CopyReport::text() const
{
    QStringList lines;
    for (const TableCheck& t : tables) {
        QString line = QStringLiteral("%1: %2 行 → %3 行").arg(t.table).arg(t.sourceRows).arg(t.targetRows);
        for (const TableCheck::Sum& s : t.moneySums)
            line += QStringLiteral(", %1 合计 %2 → %3").arg(s.column, s.source.toString(), s.target.toString());
        line += t.equal() ? QStringLiteral("  一致") : QStringLiteral("  不一致!");
        lines << line;
    }
    // rows here is the sum of the target row counts.
    lines << (equal() ? QStringLiteral("全部 %1 行复制完成, 每张表的行数和金额合计都一致。").arg(rows)
                      : QStringLiteral("复制后有表的行数或金额合计不一致!"));
    return lines.join(QLatin1Char('\n'));
}

CopyReport compareDatabases(Db& source, Db& target)
{
    CopyReport report;
    // The check lists tables through tablesToCopy again, so it covers the same tables and shared
    // columns as the copy.
    for (const Table& t : tablesToCopy(source, target)) {
        TableCheck check;
        check.table = t.name;
        check.sourceRows = source.scalar(QStringLiteral("select count(*) from %1").arg(t.name)).toLongLong();
        check.targetRows = target.scalar(QStringLiteral("select count(*) from %1").arg(t.name)).toLongLong();
        for (const Column& c : t.columns) {
            if (c.kind != Kind::Money)
                continue;
            const auto units = [&](Db& db) {
                const QVariant v = db.scalar(QStringLiteral("select %1 from %2").arg(moneyUnits(db, c.name), t.name));
                // A null sum, as on an empty table, reads as 0 through toLongLong.
                return Money::fromUnits(v.toLongLong());
            };
            check.moneySums.append({c.name, units(source), units(target)});
        }
        report.rows += check.targetRows;
        report.tables.append(check);
    }
    return report;
}

CopyReport copyDatabase(Db& source, Db& target, const std::function<void(const QString&, qint64)>& progress)
{
    // Only the SQLite-to-PostgreSQL direction is handled.
    if (source.kind() != DbEngine::Sqlite || target.kind() != DbEngine::Postgres)
        throw DbError(QStringLiteral("只能把内嵌数据库(SQLite)复制到服务器数据库(PostgreSQL)。"));
    // Either of these tables marks an existing installation, so the target is refused before
    // anything is written.
    if (target.hasTable(QStringLiteral("管理员")) || target.hasTable(QStringLiteral("图书")))
        throw DbError(QStringLiteral("目标数据库里已经有本系统的数据表, 没有复制。请用一个新建的空数据库。"));
    // The source gets the current shape first, as the program does at start.
    schema::migrate(source);
    // All target work runs inside transact, so a throw from any copyTable leaves the target
    // without the new tables and rows.
    target.transact([&] {
        schema::create(target);
        const QList<Table> tables = tablesToCopy(source, target);
        // The new database's required rows give way to the source's own.
        for (const Table& t : tables)
            target.exec(QStringLiteral("delete from %1").arg(t.name));
        for (const Table& t : tables)
            copyTable(source, target, t, progress);
    });
    // The comparison runs after transact returns, against what the target now holds.
    return compareDatabases(source, target);
}

} // namespace shelvar
