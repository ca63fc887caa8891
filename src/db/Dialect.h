#pragma once

#include <QString>
#include <QVariant>
#include <memory>

namespace shelvar {

enum class DbEngine { Sqlite, Postgres };

// Every difference between the embedded engine and the server lives here.
class Dialect {
public:
    virtual ~Dialect() = default;
    virtual DbEngine kind() const = 0;
    virtual QString driverName() const = 0;
    // The column type for one of the schema's type words (TEXT, MONEY, ...).
    virtual QString columnType(const QString& word) const = 0;
    // The statement that opens a writing transaction.
    virtual QString beginWrite() const = 0;
    // A value as it is bound: dates, money and booleans take the engine's form.
    virtual QVariant bindable(const QVariant& value) const = 0;
    // "limit N" after a select.
    QString limit(int rows) const { return QStringLiteral(" limit %1").arg(rows); }
    // The text match that ignores letter case, as operators expect of a search.
    virtual QString like() const = 0;
    // Whether an error code means "run the transaction again".
    virtual bool isRetryable(const QString& nativeCode) const = 0;

    static std::unique_ptr<Dialect> create(DbEngine kind);
};

// The one text form of a stored date-time on the embedded engine.
inline constexpr const char* kDateTimeFormat = "yyyy-MM-dd hh:mm:ss";

} // namespace shelvar
