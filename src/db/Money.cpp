/*
 * Converts amounts between doubles, integers, text, QVariant and the stored count of
 * ten-thousandths, and keeps every result within ±kLimitUnits. Arithmetic goes through checked(),
 * which catches both a 64-bit overflow and the range limit. parse() reads text one digit at a time
 * and rounds on the fifth decimal; its pastLimit flag tells apart text refused only for its size.
 */
#include "db/Money.h"

#include <cmath>

namespace shelvar {

Money Money::fromDouble(double value)
{
    const double units = std::round(value * 10000.0);
    // Written as !(<=) so that a NaN, which compares false, is refused too. For example, 1.23456
    // rounds to 12346 units.
    if (!(std::fabs(units) <= double(kLimitUnits)))
        throw MoneyOutOfRange();
    return fromUnits(std::int64_t(units));
}

Money Money::checked(std::int64_t a, std::int64_t b, char op)
{
    std::int64_t out = 0;
    const bool overflow = op == '+'   ? __builtin_add_overflow(a, b, &out)
                          : op == '-' ? __builtin_sub_overflow(a, b, &out)
                                      : __builtin_mul_overflow(a, b, &out);
    if (overflow || !inRange(out))
        throw MoneyOutOfRange();
    return fromUnits(out);
}

std::optional<Money> Money::parse(const QString& input)
{
    return parse(input, nullptr);
}

bool Money::pastLimit(const QString& text)
{
    bool past = false;
    parse(text, &past);
    return past;
}

std::optional<Money> Money::parse(const QString& input, bool* pastLimit)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    std::int64_t whole = 0;
    std::int64_t fraction = 0; // in ten-thousandths
    int fractionDigits = 0;
    bool roundUp = false;
    bool seenPoint = false;
    bool seenDigit = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            if (seenPoint)
                return std::nullopt;
            seenPoint = true;
            continue;
        }
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
        seenDigit = true;
        const int d = c.unicode() - '0';
        if (!seenPoint) {
            // Checked before multiplying, so whole never passes 9*10^14+9 and whole*10000 stays
            // below the int64 maximum. The rest of the text is still validated so that a malformed
            // text is not reported as past the limit.
            if (whole > 90'000'000'000'000LL) {
                for (++i; i < text.size(); ++i)
                    if (text[i] != u'.' && (!text[i].isDigit() || text[i].unicode() > 127))
                        return std::nullopt;
                if (pastLimit)
                    *pastLimit = true;
                return std::nullopt;
            }
            whole = whole * 10 + d;
        } else if (fractionDigits < 4) {
            fraction = fraction * 10 + d;
            ++fractionDigits;
        } else if (fractionDigits == 4) {
            // Only the fifth decimal decides rounding, and later digits are ignored. "1.23455"
            // gives 10000+2345+1 = 12346 units, and "0.00004" gives 0.
            roundUp = d >= 5;
            ++fractionDigits;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    // Pads a short fraction to four places: "2.5" has fraction 5 after one digit, which becomes
    // 5000.
    for (int k = std::min(fractionDigits, 4); k < 4; ++k)
        fraction *= 10;
    std::int64_t units = whole * 10000 + fraction + (roundUp ? 1 : 0);
    if (!inRange(units)) {
        if (pastLimit)
            *pastLimit = true;
        return std::nullopt;
    }
    return fromUnits(negative ? -units : units);
}

Money Money::fromVariant(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // An integer counts whole yuan, so 3 becomes 30000 units. The checked multiply throws for
        // an integer past the limit.
        return fromUnits(0) + fromUnits(value.toLongLong()) * 10000;
    default:
        // Text that does not parse gives zero instead of throwing.
        return parse(value.toString()).value_or(Money{});
    }
}

QString Money::toString() const
{
    const std::int64_t a = units_ < 0 ? -units_ : units_;
    QString s = QString::number(a / 10000);
    std::int64_t frac = a % 10000;
    if (frac != 0) {
        // For -125000 units: the whole part is 12 and frac 5000 pads to "5000", trims to "5", and
        // the result is "-12.5".
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(u'0'))
            f.chop(1);
        s += u'.' + f;
    }
    return units_ < 0 ? u'-' + s : s;
}

} // namespace shelvar
