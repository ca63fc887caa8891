#include "db/Db.h"

#include "db/JournalMode.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>

namespace shelvar {

DbError::DbError(const QString& message, QString nativeCode, QString statement)
    : std::runtime_error(message.toStdString()), message_(message),
      nativeCode_(std::move(nativeCode)), statement_(std::move(statement))
{
}

namespace {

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

Db::Db(DbLocation location, QString name, std::unique_ptr<Dialect> dialect)
    : location_(std::move(location)), name_(std::move(name)), dialect_(std::move(dialect))
{
}

std::unique_ptr<Db> Db::open(const DbLocation& location)
{
    static QAtomicInt counter;
    const QString name = QStringLiteral("shelvar-%1").arg(counter.fetchAndAddRelaxed(1));
    auto dialect = Dialect::create(location.kind);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(dialect->driverName(), name);
        if (location.kind == DbEngine::Sqlite) {
            db.setDatabaseName(location.path);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        } else {
            db.setHostName(location.host);
            db.setPort(location.port);
            db.setDatabaseName(location.database);
            db.setUserName(location.user);
            db.setPassword(location.password);
            db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(location.timeoutSeconds));
        }
        if (!db.open()) {
            const DbError err = errorOf(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw err;
        }
    }
    std::unique_ptr<Db> out(new Db(location, name, std::move(dialect)));
    if (location.kind == DbEngine::Sqlite) {
        out->exec(QStringLiteral("pragma foreign_keys = off"));
        out->exec(QStringLiteral("pragma journal_mode = ") + journal::modeFor(location.path));
        // Identifiers match without regard to case, and so must like on Latin text.
        out->exec(QStringLiteral("pragma case_sensitive_like = off"));
    } else {
        out->exec(QStringLiteral("set client_min_messages = warning"));
    }
    return out;
}

Db::~Db()
{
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

QSqlQuery Db::exec(const QString& sql, const QVariantList& params) const
{
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    if (params.isEmpty()) {
        if (!q.exec(sql))
            throw errorOf(q.lastError(), sql);
        return q;
    }
    if (!q.prepare(sql))
        throw errorOf(q.lastError(), sql);
    for (const QVariant& p : params)
        q.addBindValue(dialect_->bindable(p));
    if (!q.exec())
        throw errorOf(q.lastError(), sql);
    return q;
}

int Db::execute(const QString& sql, const QVariantList& params) const
{
    return exec(sql, params).numRowsAffected();
}

std::optional<QSqlRecord> Db::first(const QString& sql, const QVariantList& params) const
{
    QSqlQuery q = exec(sql, params);
    if (!q.next())
        return std::nullopt;
    return q.record();
}

QList<QSqlRecord> Db::all(const QString& sql, const QVariantList& params) const
{
    QSqlQuery q = exec(sql, params);
    QList<QSqlRecord> rows;
    while (q.next())
        rows.append(q.record());
    return rows;
}

QVariant Db::scalar(const QString& sql, const QVariantList& params) const
{
    QSqlQuery q = exec(sql, params);
    return q.next() ? q.value(0) : QVariant();
}

qint64 Db::insertId(const QString& sql, const QVariantList& params) const
{
    if (kind() == DbEngine::Postgres)
        return scalar(sql + QStringLiteral(" returning id"), params).toLongLong();
    QSqlQuery q = exec(sql, params);
    return q.lastInsertId().toLongLong();
}

bool Db::hasTable(const QString& table) const
{
    const QStringList tables = connection().tables();
    return std::any_of(tables.begin(), tables.end(), [&](const QString& t) {
        return t.compare(table, Qt::CaseInsensitive) == 0;
    });
}

QStringList Db::columns(const QString& table) const
{
    QStringList out;
    if (!hasTable(table))
        return out;
    const QSqlRecord rec = connection().record(kind() == DbEngine::Postgres ? table.toLower() : table);
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

std::optional<QString> Db::knownColumn(const QString& table, const QString& typed) const
{
    for (const QString& c : columns(table))
        if (c.compare(typed.trimmed(), Qt::CaseInsensitive) == 0)
            return c;
    return std::nullopt;
}

bool Db::hasColumn(const QString& table, const QString& column) const
{
    return columns(table).contains(column, Qt::CaseInsensitive);
}

void Db::begin()
{
    if (inTransaction_)
        throw DbError(QStringLiteral("a transaction is already open"));
    exec(dialect_->beginWrite());
    inTransaction_ = true;
}

void Db::commit()
{
    exec(QStringLiteral("commit"));
    inTransaction_ = false;
}

void Db::rollback()
{
    inTransaction_ = false;
    QSqlQuery q(connection());
    q.exec(QStringLiteral("rollback"));
}

QDateTime Db::toDateTime(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    const QString s = v.toString().trimmed();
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
    if (!done_)
        db_.rollback();
}

void Transaction::commit()
{
    db_.commit();
    done_ = true;
}

} // namespace shelvar
