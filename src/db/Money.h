#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace shelvar {

// An amount past what the library can hold (Money::kLimitUnits); the message
// is the operator's text.
class MoneyOutOfRange : public std::range_error {
public:
    MoneyOutOfRange() : std::range_error("金额超出范围") {}
    static QString message() { return QStringLiteral("金额超出范围: 金额的绝对值不能超过 100000000000000 元。"); }
};

// An amount of money as a whole count of ten-thousandths, so that sums of
// prices, rents and fines are exact. Shown as plain decimal text without
// thousands separators or trailing zeros ("0.5", "3", "-12.25").
//
// Every amount stays within ±10^14 yuan, far inside what 64 bits hold (and
// exact in a double), so that sums of a few amounts cannot overflow; going
// past it throws MoneyOutOfRange instead of wrapping around.
class Money {
public:
    static constexpr std::int64_t kLimitUnits = 1'000'000'000'000'000'000LL; // 10^14 yuan

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t tenThousandths) { Money m; m.units_ = tenThousandths; return m; }
    // Throws MoneyOutOfRange past the limit or for a value that is not a number.
    static Money fromDouble(double value);
    // Accepts an optional sign, digits and at most one point; rounds to four
    // places. Anything else (letters, two points, an empty text, an amount
    // past the limit) is refused.
    static std::optional<Money> parse(const QString& text);
    // A well-formed number that parse refuses only for its size.
    static bool pastLimit(const QString& text);
    static bool inRange(std::int64_t units) { return units >= -kLimitUnits && units <= kLimitUnits; }
    // Database values come back as numbers (SQLite) or decimal text (PostgreSQL).
    static Money fromVariant(const QVariant& value);

    std::int64_t units() const { return units_; }
    double toDouble() const { return double(units_) / 10000.0; }
    QString toString() const;
    bool isZero() const { return units_ == 0; }

    Money operator+(Money o) const { return checked(units_, o.units_, '+'); }
    Money operator-(Money o) const { return checked(units_, o.units_, '-'); }
    Money operator-() const { return fromUnits(-units_); }
    Money operator*(std::int64_t n) const { return checked(units_, n, '*'); }
    Money& operator+=(Money o) { return *this = *this + o; }
    Money& operator-=(Money o) { return *this = *this - o; }
    auto operator<=>(const Money&) const = default;

private:
    static Money checked(std::int64_t a, std::int64_t b, char op);
    static std::optional<Money> parse(const QString& text, bool* pastLimit);
    std::int64_t units_ = 0;
};

} // namespace shelvar

Q_DECLARE_METATYPE(shelvar::Money)
