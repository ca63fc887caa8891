#pragma once

#include "db/Dialect.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <stdexcept>

namespace shelvar {

// A statement the database refused. The message is the engine's own text.
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, QString nativeCode = {}, QString statement = {});
    QString message() const { return message_; }
    QString nativeCode() const { return nativeCode_; }
    QString statement() const { return statement_; }
    // The server connection broke while the statement ran.
    bool connectionLost() const { return nativeCode_ == QLatin1String(kConnectionLostCode); }
    static constexpr const char* kConnectionLostCode = "08006";

private:
    QString message_;
    QString nativeCode_;
    QString statement_;
};

// A write that did not change the rows it had to (another workstation took the
// copy, deleted or renumbered the row). The message is the operator's text;
// throwing it fails the unit of work it ran in.
class ChangeRefused : public DbError {
public:
    explicit ChangeRefused(const QString& message, QString statement = {})
        : DbError(message, QStringLiteral("shelvar:change"), std::move(statement)) {}
};

// Where the database is: the embedded file or the server.
struct DbLocation {
    DbEngine kind = DbEngine::Sqlite;
    QString path;      // embedded: file path, relative to the working directory
    QString host;      // server
    int port = 5432;
    QString database;
    QString user;
    QString password;
    int timeoutSeconds = 10;

    // Reads "Data Source=book.db" (embedded) or the server string
    // "Provider=PostgreSQL;Password=..;...;Initial Catalog=..;Data Source=host[:port];".
    // Anything else (the default "0", an empty text) gives nullopt.
    static std::optional<DbLocation> parse(const QString& connectionString);
    static QString serverString(const QString& password, const QString& user,
                                const QString& database, const QString& server);
    static DbLocation sqlite(const QString& path);
    // The PostgreSQL server named by SHELVAR_PG_HOST, SHELVAR_PG_PORT,
    // SHELVAR_PG_USER and SHELVAR_PG_PASSWORD (the test and benchmark
    // programs' server), with the given database; nullopt without a host.
    static std::optional<DbLocation> postgresFromEnvironment(const QString& database);
};

// The shared connection. Every value is a bound parameter; statements that
// fail throw DbError. One Db per connection; it is not shared between threads.
class Db {
public:
    static std::unique_ptr<Db> open(const DbLocation& location); // throws DbError
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    DbEngine kind() const { return dialect_->kind(); }
    const Dialect& dialect() const { return *dialect_; }
    const DbLocation& location() const { return location_; }
    QSqlDatabase connection() const;
    QString connectionName() const { return name_; }

    // Runs one statement with its values bound in order.
    QSqlQuery exec(const QString& sql, const QVariantList& params = {}) const;
    // Rows changed by an insert, update or delete.
    int execute(const QString& sql, const QVariantList& params = {}) const;
    // An insert, update or delete that must change exactly `rows` rows; any
    // other count throws ChangeRefused(refusal), failing the unit it runs in.
    // A guarded counter update ("数量 = 数量 - 1 where 编号 = ? and 数量 > 0")
    // that changes nothing means another workstation got there first.
    void executeExpecting(int rows, const QString& refusal, const QString& sql, const QVariantList& params = {}) const;
    std::optional<QSqlRecord> first(const QString& sql, const QVariantList& params = {}) const;
    QList<QSqlRecord> all(const QString& sql, const QVariantList& params = {}) const;
    QVariant scalar(const QString& sql, const QVariantList& params = {}) const;
    // Every row as a list of values in column order, decimals as exact text
    // (so that a value read back binds equal), and the columns' shape in header.
    QList<QVariantList> rows(const QString& sql, const QVariantList& params = {}, QSqlRecord* header = nullptr) const;
    // The key the database gave the row just inserted by exec() on this connection.
    qint64 insertId(const QString& sql, const QVariantList& params = {}) const;

    // After the whole database was replaced under the connection (a restore):
    // every kept statement is prepared afresh on its next use.
    void forgetStatements() const
    {
        keptStatements_.clear();
        typedColumns_.clear();
        statementColumns_.clear();
    }

    // The columns a statement gives, as the driver reports them, without
    // reading a row; learnt once per connection and statement (fresh: asked
    // again, when the remembered ones no longer match what it brings).
    enum class Asked { Remembered, Fresh };
    QSqlRecord columnsOf(const QString& sql, const QVariantList& params, Asked asked = Asked::Remembered) const;

    bool hasTable(const QString& table) const;
    bool hasColumn(const QString& table, const QString& column) const;
    QStringList columns(const QString& table) const;
    // A column name an operator typed, checked against the table: the
    // column's own spelling, or nothing when the table has no such column.
    // Only names that pass may become part of a statement. The table's
    // columns are read from the catalogue once per connection (two
    // statements on the server), not at every search.
    std::optional<QString> knownColumn(const QString& table, const QString& typed) const;

    // Runs body as one unit of work. The outermost unit is a writing
    // transaction: it commits when body returns, rolls back when it throws,
    // and a serialization failure or deadlock on the server runs the whole
    // body again (a few times). A unit inside a unit is a savepoint: when its
    // body throws, only its own writes are undone and the error goes on to
    // the caller, who may catch it and carry on with the outer unit.
    template <class F>
    auto transact(F&& body) -> decltype(body());

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return depth_ > 0; }
    int unitDepth() const { return depth_; }

    // Reading values back in one form whatever the engine stored.
    static QDateTime toDateTime(const QVariant& v);
    static QDate toDate(const QVariant& v) { return toDateTime(v).date(); }

private:
    Db(DbLocation location, QString name, std::unique_ptr<Dialect> dialect);
    void setUpSession();
    QSqlQuery run(const QString& sql, const QVariantList& params) const;
    [[noreturn]] void fail(QSqlQuery& q, const QString& sql) const;
    void checkValues(const QString& sql, const QVariantList& params) const;
    // The connection's kept statement for sql, prepared on first use.
    QSqlQuery& kept(const QString& sql, bool exactDecimals = false) const;
    // Runs sql on its kept statement and hands the result to consume.
    template <class F>
    auto withKept(const QString& sql, const QVariantList& params, F consume, bool exactDecimals = false) const;
    // After a lost server connection: opens it again, or throws saying so.
    void reconnect() const;
    void freeFailedStatements() const;

    DbLocation location_;
    QString name_;
    std::unique_ptr<Dialect> dialect_;
    int depth_ = 0;
    // Failed statements inside a unit are kept until it rolls back: the server
    // refuses to free a prepared statement while the transaction is aborted.
    mutable QList<QSqlQuery> failedStatements_;
    // Statements with values that execute, first, all and scalar run again
    // and again (a desk's lookups, an import's insert per row) stay prepared.
    mutable QHash<QString, std::shared_ptr<QSqlQuery>> keptStatements_;
    mutable QHash<QString, QStringList> typedColumns_;
    mutable QHash<QString, QSqlRecord> statementColumns_;
    mutable bool connectionLost_ = false;
};

// One unit of work: a transaction, or a savepoint inside an open one.
// Commits explicitly; rolls back when it leaves scope uncommitted.
class Transaction {
public:
    explicit Transaction(Db& db) : db_(db) { db_.begin(); }
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Db& db_;
    bool done_ = false;
};

template <class F>
auto Db::transact(F&& body) -> decltype(body())
{
    if (depth_ > 0) {
        Transaction savepoint(*this);
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            savepoint.commit();
            return;
        } else {
            auto result = body();
            savepoint.commit();
            return result;
        }
    }
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction tx(*this);
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                tx.commit();
                return;
            } else {
                auto result = body();
                tx.commit();
                return result;
            }
        } catch (const DbError& e) {
            if (attempt >= 5 || !dialect_->isRetryable(e.nativeCode()))
                throw;
        }
    }
}

} // namespace shelvar
