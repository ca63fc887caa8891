#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace shelvar {

// An amount of money as a whole count of ten-thousandths, so that sums of
// prices, rents and fines are exact. Shown as plain decimal text without
// thousands separators or trailing zeros ("0.5", "3", "-12.25").
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t tenThousandths) { Money m; m.units_ = tenThousandths; return m; }
    static Money fromDouble(double value);
    // Accepts an optional sign, digits and at most one point; rounds to four
    // places. Anything else (letters, two points, an empty text) is refused.
    static std::optional<Money> parse(const QString& text);
    // Database values come back as numbers (SQLite) or decimal text (PostgreSQL).
    static Money fromVariant(const QVariant& value);

    std::int64_t units() const { return units_; }
    double toDouble() const { return double(units_) / 10000.0; }
    QString toString() const;
    bool isZero() const { return units_ == 0; }

    Money operator+(Money o) const { return fromUnits(units_ + o.units_); }
    Money operator-(Money o) const { return fromUnits(units_ - o.units_); }
    Money operator-() const { return fromUnits(-units_); }
    Money operator*(std::int64_t n) const { return fromUnits(units_ * n); }
    Money& operator+=(Money o) { units_ += o.units_; return *this; }
    Money& operator-=(Money o) { units_ -= o.units_; return *this; }
    auto operator<=>(const Money&) const = default;

private:
    std::int64_t units_ = 0;
};

} // namespace shelvar

Q_DECLARE_METATYPE(shelvar::Money)
