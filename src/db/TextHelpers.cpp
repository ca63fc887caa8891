/*
 * Text helpers for showing statements and for cataloguing. They write bound values into a
 * statement shown to the operator, convert between 10- and 13-digit ISBNs with their check digits,
 * and derive pinyin initials from a name through its GBK bytes. SqlWithValues takes its delimiters
 * from SqlQuote and SqlDateDelim, and MakePy feeds each byte pair to PinyinInitial.
 */
#include "db/TextHelpers.h"

#include "db/Db.h"
#include "db/Gbk.h"
#include "db/Money.h"

#include <QDate>
#include <QDateTime>

namespace shelvar {

QString SqlQuote(const QString& dbKind)
{
    if (dbKind == QLatin1String("s"))
        return QStringLiteral("'");
    if (dbKind == QLatin1String("a"))
        return QStringLiteral("\"");
    return {};
}

QString SqlDateDelim(const QString& dbKind)
{
    if (dbKind == QLatin1String("s"))
        return QStringLiteral("'");
    if (dbKind == QLatin1String("a"))
        return QStringLiteral("#");
    return {};
}

QString SqlWithValues(const QString& sql, const QVariantList& values, const QString& dbKind)
{
    QString out;
    int next = 0;
    bool inText = false;
    // Walks the statement one character at a time. Each apostrophe toggles inText, so a '?' inside
    // a quoted literal is copied as is. Once the values run out, any remaining '?' stays in the
    // text.
    for (const QChar c : sql) {
        if (c == u'\'')
            inText = !inText;
        if (c != u'?' || inText || next >= values.size()) {
            out += c;
            continue;
        }
        const QVariant& v = values.at(next++);
        // A null or invalid variant is written as the bare keyword null, never quoted.
        if (v.isNull() || !v.isValid()) {
            out += QStringLiteral("null");
        } else if (v.typeId() == QMetaType::QDate) {
            out += SqlDateDelim(dbKind) + v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + SqlDateDelim(dbKind);
        } else if (v.typeId() == QMetaType::QDateTime) {
            out += SqlDateDelim(dbKind) + v.toDateTime().toString(QLatin1String(kDateTimeFormat)) + SqlDateDelim(dbKind);
        } else if (v.metaType() == QMetaType::fromType<Money>()) {
            out += v.value<Money>().toString();
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double) {
            out += v.toString();
        } else if (v.typeId() == QMetaType::Bool) {
            out += v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        } else {
            out += SqlQuote(dbKind) + v.toString() + SqlQuote(dbKind);
        }
    }
    return out;
}

QString Isbn13To10(const QString& isbn13)
{
    QString s = isbn13;
    s.remove(u'-');
    // At least 12 characters must remain after the hyphens are removed. The first three are
    // dropped and characters 4 to 12 become the nine body digits; anything past the twelfth is
    // ignored.
    if (s.size() < 12)
        return {};
    int sum = 0;
    for (int i = 3; i < 12; ++i) {
        const QChar c = s[i];
        if (c < u'0' || c > u'9')
            return {};
        sum += (c.unicode() - '0') * (13 - i); // character 4 counts 10 times, character 12 twice
    }
    // For 978-7-5102-8046-3 the weighted sum over 751028046 is 199, and 199 % 11 is 1, so the
    // check is "x". A remainder of 0 gives "0"; any other r gives 11 − r.
    const int r = sum % 11;
    const QString check = r == 0 ? QStringLiteral("0") : r == 1 ? QStringLiteral("x") : QString::number(11 - r);
    return s.mid(3, 9) + check;
}

QString Isbn10To13(const QString& isbn10)
{
    QString s = isbn10;
    s.remove(u'-');
    // With fewer than nine characters after hyphens the body is shorter than 12 and is returned as
    // it is; a non-digit in it returns the 12 characters without a check digit.
    const QString body = QStringLiteral("978") + s.left(9);
    if (body.size() != 12)
        return body;
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        const QChar c = body[i];
        if (c < u'0' || c > u'9')
            return body;
        // EAN weights alternate 1 and 3 from the left. For 7-5102-8046-x the body 978751028046
        // sums to 103, and (10 − 3) % 10 gives check digit 7.
        sum += (c.unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    }
    return body + QString::number((10 - sum % 10) % 10);
}

QChar PinyinInitial(unsigned char first, unsigned char second)
{
    struct Range { char letter; int from; int to; };
    static const Range ranges[] = {
        {'A', 0xB0A1, 0xB0C4}, {'B', 0xB0C5, 0xB2C0}, {'C', 0xB2C1, 0xB4ED}, {'D', 0xB4EE, 0xB6E9},
        {'E', 0xB6EA, 0xB7A1}, {'F', 0xB7A2, 0xB8C0}, {'G', 0xB8C1, 0xB9FD}, {'H', 0xB9FE, 0xBBF6},
        {'J', 0xBBF7, 0xBFA5}, {'K', 0xBFA6, 0xC0AB}, {'L', 0xC0AC, 0xC2E7}, {'M', 0xC2E8, 0xC4C2},
        {'N', 0xC4C3, 0xC5B5}, {'O', 0xC5B6, 0xC5BD}, {'P', 0xC5BE, 0xC6D9}, {'Q', 0xC6DA, 0xC8BA},
        {'R', 0xC8BB, 0xC8F5}, {'S', 0xC8F6, 0xCBF9}, {'T', 0xCBFA, 0xCDD9}, {'W', 0xCDDA, 0xCEF3},
        {'X', 0xCEF4, 0xD1B8}, {'Y', 0xD1B9, 0xD4D0}, {'Z', 0xD4D1, 0xD7F9}};
    // The two bytes form one code, high byte first; for example 0xC0 and 0x20 give 0xC020. A code
    // outside every range falls through to the blank.
    const int code = first * 256 + second;
    for (const Range& r : ranges)
        if (code >= r.from && code <= r.to)
            return QChar::fromLatin1(r.letter);
    return u' ';
}

QString MakePy(const QString& name)
{
    const QByteArray bytes = gbk::encode(name);
    QString out;
    // Bytes are paired from the start and an odd final byte is dropped. Blanks from unmapped pairs
    // stay inside the result; only those at the ends are trimmed.
    for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
        out += PinyinInitial(static_cast<unsigned char>(bytes[k]), static_cast<unsigned char>(bytes[k + 1]));
    return out.trimmed();
}

} // namespace shelvar
