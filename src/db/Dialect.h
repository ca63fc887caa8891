#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QSqlDatabase;
struct pg_conn;

namespace shelvar {

enum class DbEngine { Sqlite, Postgres };

struct DbLocation;

// Every difference between the embedded engine and the server lives here:
// types, connection set-up, transactions, dates, money, booleans, names and
// the pieces of statement text that the two engines write differently.
class Dialect {
public:
    virtual ~Dialect() = default;
    virtual DbEngine kind() const = 0;
    virtual QString driverName() const = 0;

    // --- connection
    // Points the driver's connection at the location, with its options.
    virtual void configure(QSqlDatabase& db, const DbLocation& location) const = 0;
    // Statements run once on every new connection.
    virtual QStringList sessionSetup(const DbLocation& location) const = 0;
    // The name as the engine's catalogue spells it (the server folds unquoted names).
    virtual QString catalogName(const QString& name) const = 0;

    // --- schema and statements
    // The column type for one of the schema's type words (TEXT, MONEY, ...).
    virtual QString columnType(const QString& word) const = 0;
    // The statement that opens a writing transaction.
    virtual QString beginWrite() const = 0;
    // A value as it is bound: dates, money and booleans take the engine's form.
    virtual QVariant bindable(const QVariant& value) const = 0;
    // "limit N" after a select.
    QString limit(qint64 rows) const { return QStringLiteral(" limit %1").arg(rows); }
    // The rows of "the top N percent" of a result of total rows: a part row counts whole.
    static qint64 topPercentRows(qint64 total, double percent);
    // libpq's connection under a server connection; nullptr for any other.
    static pg_conn* serverHandle(const QSqlDatabase& db);
    // The text match that ignores letter case, as operators expect of a search.
    virtual QString like() const = 0;
    // Appended to an insert so that the new row's key can be read; empty where
    // the driver reports it instead.
    virtual QString returningId() const = 0;
    // Appended to a select inside a unit of work that goes on to change the
    // rows it read; empty where the writing transaction already holds the lock.
    virtual QString forUpdate() const = 0;
    // A statement with one placeholder (a name) that holds a lock on that
    // name until the unit of work ends, so that units working out the next
    // number of one series (the 种次号 of a class) take turns even before any
    // row of the series exists; empty where the writing transaction already
    // holds the lock.
    virtual QString lockName() const = 0;
    // A statement that keeps other workstations from writing the tables until
    // the unit of work ends (they may still read), for a change that sets
    // counters from what several tables hold; empty where the writing
    // transaction already keeps every other writer out.
    virtual QString lockTablesForWrite(const QStringList& tables) const = 0;
    // A yes/no literal for statement text.
    virtual QString boolLiteral(bool value) const = 0;

    // --- dates and money as expressions over columns or bound values; each
    // names its operands in the order given, so "?" placeholders bind in order
    // Whole calendar days from the date of `from` to the date of `to` (negative when `to` is earlier).
    virtual QString daysBetween(const QString& from, const QString& to) const = 0;
    // The date-time `dateTime` moved by `days` whole days (an integer expression).
    virtual QString addDays(const QString& dateTime, const QString& days) const = 0;
    // A money expression rounded to the ten-thousandth.
    virtual QString roundMoney(const QString& expression) const = 0;

    // --- trigram text search
    // The statement that makes trigram indexes available, or nothing.
    virtual QString textSearchSetup() const = 0;
    // The statements that index the table's text columns by trigrams and keep
    // the index in step with the table.
    virtual QStringList textIndexStatements(const QString& table, const QStringList& columns) const = 0;
    // The statements (triggers and their bookkeeping) that keep an existing
    // index in step, replacing earlier ones; nothing where the engine keeps
    // its indexes itself.
    virtual QStringList textIndexKeeping(const QString& table, const QStringList& columns) const = 0;
    // Holding the index for the rest of the transaction: rows inserted
    // meanwhile are only noted, and the release indexes them all in one
    // statement, before the transaction ends, so that the index stays exact
    // for every other connection. (An FTS5 table writes a segment for every
    // statement that touches it; a row at a time, a big import spends its
    // time merging them.) Nothing where the engine needs no holding.
    virtual QStringList holdTextIndex(const QString& table) const = 0;
    virtual QStringList releaseTextIndex(const QString& table, const QStringList& columns) const = 0;

    // --- errors
    // Whether an error code means "run the transaction again".
    virtual bool isRetryable(const QString& nativeCode) const = 0;
    // Whether a statement that fails inside a transaction undoes only itself
    // and leaves the transaction usable (SQLite), so that a one-statement step
    // needs no savepoint of its own; on the server the transaction is aborted.
    virtual bool failedStatementKeepsTransaction() const = 0;
    // Whether an error means the connection itself is gone.
    virtual bool isConnectionLost(const QString& nativeCode, const QString& text, const QSqlDatabase& db) const = 0;

    static std::unique_ptr<Dialect> create(DbEngine kind);

    // ---- Text search and list order -------------------------------------
    // How a column's values read as text in the lists, for "contains" searches.
    enum class ValueKind { Text, Integer, Decimal, Boolean, DateTime, Bytes };
    // The kind of a column from the type the driver reports for it.
    static ValueKind valueKindOf(QMetaType::Type type);
    // A condition with one placeholder: the column's text, as the lists show
    // it, contains the bound text, without regard to letter case. Bind
    // containsPattern(text). Numbers read without trailing zeros ("12.5",
    // "3") and yes/no as 1 or 0 on both engines; dates as yyyy-MM-dd hh:mm:ss.
    virtual QString contains(const QString& column, ValueKind kind) const = 0;
    static QString containsPattern(const QString& text);
    // An extra condition with one placeholder that lets a trigram index find
    // the rows whose column contains the text, for texts of at least
    // kTrigramMinLength characters: keyColumn (a column of the list holding
    // table's key) is in the rows of table that the index finds. Empty when
    // the engine's plain contains already uses the index. Bind
    // textIndexPattern(text). The condition only narrows: the rows stay
    // exactly those of contains().
    virtual QString textIndexCondition(const QString& keyColumn, const QString& table, const QString& tableKey,
                                       const QString& column) const = 0;
    static QString textIndexPattern(const QString& text);
    static bool servedByTrigrams(const QString& text);
    static constexpr int kTrigramMinLength = 3;
    // A term of ORDER BY that puts empty cells last when ascending and first
    // when descending on both engines, in a form the engine's default index
    // on the column serves.
    virtual QString orderTerm(const QString& column, bool descending) const = 0;
    // ---- end of text search and list order ------------------------------
};

// The one text form of a stored date-time on the embedded engine.
inline constexpr const char* kDateTimeFormat = "yyyy-MM-dd hh:mm:ss";

} // namespace shelvar
