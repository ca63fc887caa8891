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

} // namespace

void IsoRecordBuilder::add(QLatin1StringView tag, QStringView data)
{
    const QLatin1StringView t = tag.left(3);
    for (qsizetype i = t.size(); i < 3; ++i)
        tags_ += '0';
    tags_.append(t.data(), t.size());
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
    const qsizetype fields = ends_.size();
    sizes_.resize(0);
    if (std::count(bytes.begin(), bytes.end(), kFieldEnd) == fields) {
        // The terminators, which no GBK or UTF-8 sequence holds, mark the fields' ends.
        qsizetype start = 0;
        for (qsizetype i = start; i < bytes.size(); ++i)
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
    const qsizetype base = 24 + 12 * fields + 1;
    appendNumber(out, base + bytes.size() + 1, 5);
    out += utf8_ ? "nam a22" : "nam  22";
    appendNumber(out, base, 5);
    out += "   4500";
    qsizetype start = 0;
    for (qsizetype i = 0; i < fields; ++i) {
        out.append(tags_.constData() + 3 * i, 3);
        appendNumber(out, sizes_[i], 4);
        appendNumber(out, start, 5);
        start += sizes_[i];
    }
    out += kFieldEnd;
    out += bytes;
    out += kRecordEnd;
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

} // namespace shelvar::marc
