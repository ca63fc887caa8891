#include "marc/MarcWriter.h"

#include "db/Gbk.h"
#include "marc/MarcRecords.h"

#include <algorithm>

namespace shelvar::marc {

namespace {

constexpr char kFieldEnd = '\x1E';
constexpr char kRecordEnd = '\x1D';

// Decimal digits, zero-padded on the left to width.
void appendNumber(QByteArray& out, qsizetype value, int width)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < width; ++i)
        out += '0';
    while (n > 0)
        out += digits[--n];
}

// Three tag bytes, a tag of fewer than three characters padded with leading zeros.
void appendTag(QByteArray& tags, QLatin1StringView tag)
{
    const QLatin1StringView t = tag.left(3);
    for (qsizetype i = t.size(); i < 3; ++i)
        tags += '0';
    tags.append(t.data(), t.size());
}

// Leader, directory, the fields' bytes (each with its terminator; sizes
// give each field's length) and the record terminator. coding is leader
// position 9: "a" for UTF-8, " " otherwise.
void appendRecord(QByteArray& out, const QByteArray& tags, const QList<qsizetype>& sizes, const QByteArray& data, char coding)
{
    const qsizetype fields = sizes.size();
    const qsizetype base = 24 + 12 * fields + 1;
    appendNumber(out, base + data.size() + 1, 5);
    out += "nam ";
    out += coding;
    out += "22";
    appendNumber(out, base, 5);
    out += "   4500";
    qsizetype start = 0;
    for (qsizetype i = 0; i < fields; ++i) {
        out.append(tags.constData() + 3 * i, 3);
        appendNumber(out, sizes[i], 4);
        appendNumber(out, start, 5);
        start += sizes[i];
    }
    out += kFieldEnd;
    out += data;
    out += kRecordEnd;
}

} // namespace

void IsoRecordBuilder::add(QLatin1StringView tag, QStringView data)
{
    appendTag(tags_, tag);
    text_ += data;
    text_ += QChar(kFieldEnd);
    ends_.append(text_.size());
}

QByteArray IsoRecordBuilder::encoded(QStringView text) const
{
    return utf8_ ? text.toUtf8() : gbk::encode(text.toString());
}

void IsoRecordBuilder::appendTo(QByteArray& out)
{
    const QByteArray bytes = encoded(text_);
    sizes_.resize(0);
    if (std::count(bytes.begin(), bytes.end(), kFieldEnd) == ends_.size()) {
        // The terminators, which no GBK or UTF-8 sequence holds, mark the fields' ends.
        qsizetype start = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            if (bytes[i] == kFieldEnd) {
                sizes_.append(i + 1 - start);
                start = i + 1;
            }
    } else {
        // A field's data that carries a terminator of its own: field by field.
        qsizetype start = 0;
        for (const qsizetype end : ends_) {
            sizes_.append(encoded(QStringView(text_).mid(start, end - start)).size());
            start = end;
        }
    }
    appendRecord(out, tags_, sizes_, bytes, utf8_ ? 'a' : ' ');
    text_.resize(0);
    tags_.resize(0);
    ends_.resize(0);
}

QByteArray isoRecord(const QList<MarcField>& fields, bool utf8)
{
    IsoRecordBuilder record(utf8);
    for (const MarcField& f : fields)
        record.add(QLatin1StringView(f.tag.toLatin1()), f.data);
    QByteArray out;
    record.appendTo(out);
    return out;
}

QByteArray isoRecordOfBytes(const QList<std::pair<QString, QByteArray>>& fields, char coding)
{
    QByteArray tags, data;
    QList<qsizetype> sizes;
    for (const auto& [tag, bytes] : fields) {
        appendTag(tags, QLatin1StringView(tag.toLatin1()));
        data += bytes;
        data += kFieldEnd;
        sizes.append(bytes.size() + 1);
    }
    QByteArray out;
    appendRecord(out, tags, sizes, data, coding);
    return out;
}

} // namespace shelvar::marc
