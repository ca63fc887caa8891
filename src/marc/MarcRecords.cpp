/*
 * Turns a MARC file's bytes into book previews. splitRecords cuts the bytes into records, each
 * with the line it starts on. parseRecord checks each record's leader and directory and decodes
 * its data into tagged fields. readMarc then hands those fields to previewOf, or lists the record
 * as skipped with its line and reason. parseMarcXml fills the same ParsedRecord from a MARCXML
 * document instead, building each data field as two indicator characters followed by marked
 * subfields, so subfield() reads both sources alike.
 */
#include "marc/MarcRecords.h"

#include "db/Gbk.h"

#include <QXmlStreamReader>

namespace shelvar::marc {

namespace {

constexpr char kSubfieldMark = 0x1F;
constexpr char kFieldTerminator = 0x1E;
constexpr char kRecordTerminator = 0x1D;
constexpr int kLeaderLength = 24;
constexpr int kEntryLength = 12;

// Only ASCII digits count: an empty input or any other byte, a blank or sign included, gives
// nullopt. Callers pass five bytes, so the value stays at most 99999.
std::optional<int> decimal(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    int value = 0;
    for (char c : bytes) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

QString MarcField::subfield(QChar code) const
{
    // The i + 1 bound skips a mark that is the field's last character. The first subfield with the
    // code wins. Example: for "12", mark, "aRome", mark, "cX" and code 'a', i is 2, end is 8, and
    // mid(4, 4) gives "Rome".
    for (int i = data.indexOf(QChar(kSubfieldMark)); i >= 0 && i + 1 < data.size();
         i = data.indexOf(QChar(kSubfieldMark), i + 1)) {
        if (data[i + 1] != code)
            continue;
        const int end = data.indexOf(QChar(kSubfieldMark), i + 2);
        return data.mid(i + 2, end < 0 ? -1 : end - i - 2);
    }
    return {};
}

QStringList BookPreview::values() const
{
    // values()[i] belongs under captions()[i], so the two lists must change together.
    return {名称, 作者, isbn, 价格, 出版地, 出版社, 出版时间, 页数, 尺寸, 附件, 分类号, 分类名, 提要};
}

QStringList BookPreview::captions()
{
    return {QStringLiteral("名称"), QStringLiteral("作者"),   QStringLiteral("isbn"),   QStringLiteral("价格"),
            QStringLiteral("出版地"), QStringLiteral("出版社"), QStringLiteral("出版时间"), QStringLiteral("页数"),
            QStringLiteral("尺寸"), QStringLiteral("附件"),   QStringLiteral("分类号"), QStringLiteral("分类名"),
            QStringLiteral("提要")};
}

QList<RawRecord> splitRecords(const QByteArray& file)
{
    QList<RawRecord> records;
    const qsizetype n = file.size();
    qint64 line = 1;
    // A lone CR counts as one break; in CR LF only the LF counts.
    auto countBreaks = [&line](const char* from, const char* to) {
        for (const char* c = from; c < to; ++c)
            if (*c == '\n' || (*c == '\r' && (c + 1 == to || c[1] != '\n')))
                ++line; // CR LF is one line break
    };
    qsizetype pos = 0;
    while (pos < n) {
        // Line breaks between records.
        const qsizetype gapStart = pos;
        // Blank lines are skipped but still counted, so the next record's line number is the line
        // it really starts on.
        while (pos < n && (file[pos] == '\r' || file[pos] == '\n'))
            ++pos;
        countBreaks(file.constData() + gapStart, file.constData() + pos);
        if (pos >= n)
            break;
        // A record whose leader length ends at its terminator is taken whole,
        // line breaks inside its text included; anything else ends at the
        // next line break or terminator.
        qsizetype end = -1;
        // The leader length counts the record from its first byte to its terminator. For example,
        // "00120" at pos takes 120 bytes when the byte at pos + 119 is 0x1D. A length of 24 or
        // less, or one past the file's end, falls through to the scan.
        const std::optional<int> length = decimal(file.mid(pos, 5));
        if (length && *length > kLeaderLength && pos + *length <= n && file[pos + *length - 1] == kRecordTerminator)
            end = pos + *length;
        if (end < 0) {
            end = pos;
            while (end < n && file[end] != '\r' && file[end] != '\n' && file[end] != kRecordTerminator)
                ++end;
            if (end < n && file[end] == kRecordTerminator)
                ++end; // the terminator stays with its record
        }
        // The line is taken before the record's own breaks are counted, so it names where the
        // record starts.
        records.append({line, file.mid(pos, end - pos)});
        countBreaks(file.constData() + pos, file.constData() + end);
        pos = end;
    }
    return records;
}

ParsedRecord parseRecord(const QByteArray& record, MarcCharset charset)
{
    ParsedRecord out;
    if (record.size() < kLeaderLength) {
        out.error = QStringLiteral("记录头不足24字节");
        return out;
    }
    if (!decimal(record.left(5))) {
        out.error = QStringLiteral("记录长度不是数字");
        return out;
    }
    // The base address sits at leader positions 12 to 16.
    const std::optional<int> base = decimal(record.mid(12, 5));
    if (!base) {
        out.error = QStringLiteral("数据基地址不是数字");
        return out;
    }
    // The directory's terminator sits at base - 1, so the base must lie past the leader and within
    // the record.
    if (*base <= kLeaderLength || *base > record.size()) {
        out.error = QStringLiteral("数据基地址 %1 超出记录").arg(*base);
        return out;
    }
    // The directory runs from the leader's end to its terminator just before the data.
    const QByteArray directory = record.mid(kLeaderLength, *base - 1 - kLeaderLength);
    if (directory.size() % kEntryLength != 0) {
        out.error = QStringLiteral("目录长度 %1 不是12的倍数").arg(directory.size());
        return out;
    }
    QByteArray data = record.mid(*base - 1);
    // Dropping the record terminator keeps it out of the last field's text.
    if (data.endsWith(kRecordTerminator))
        data.chop(1);
    const int entries = int(directory.size() / kEntryLength);
    if (charset == MarcCharset::Auto) {
        if (record[9] == 'a' || gbk::isUtf8(data)) {
            charset = MarcCharset::Utf8;
        } else {
            // Fields are not decoded yet, so the format guess uses the directory's tags.
            QStringList tags;
            for (int k = 0; k < entries; ++k)
                tags << QString::fromLatin1(directory.mid(k * kEntryLength, 3));
            charset = formatOf(tags) == MarcFormat::Marc21 && !gbk::isGb2312Text(data) ? MarcCharset::Marc8
                                                                                        : MarcCharset::Gbk;
        }
    }
    // GBK and UTF-8 text is converted once: the marks and terminators are
    // ASCII bytes that no GBK or UTF-8 character contains, so they survive as
    // characters. MARC-8 starts every field afresh, so it is cut first. The
    // first piece is the empty one before the directory's terminator.
    QStringList pieces;
    if (charset == MarcCharset::Marc8) {
        for (const QByteArray& piece : data.split(kFieldTerminator))
            pieces << decodeField(piece, charset);
    } else {
        pieces = decodeField(data, charset).split(QChar(kFieldTerminator));
    }
    out.fields.reserve(entries);
    // The entries' length and start digits are not read: entry k takes the k-th terminated piece,
    // in data order. Entries beyond the pieces get empty text.
    for (int k = 0; k < entries; ++k)
        out.fields.append({QString::fromLatin1(directory.mid(k * kEntryLength, 3)), k + 1 < pieces.size() ? pieces[k + 1] : QString()});
    return out;
}

ParsedRecord parseMarcXml(const QByteArray& xml)
{
    ParsedRecord out;
    QXmlStreamReader reader(xml);
    bool inRecord = false;
    while (!reader.atEnd()) {
        reader.readNext();
        // The document's first closing record element ends the read, so any later records are
        // ignored.
        if (reader.isEndElement() && reader.name() == QLatin1String("record") && inRecord)
            return out;
        if (!reader.isStartElement())
            continue;
        const QStringView name = reader.name();
        if (name == QLatin1String("record")) {
            inRecord = true;
        } else if (inRecord && name == QLatin1String("controlfield")) {
            // readElementText consumes the element up to its end tag.
            const QString tag = reader.attributes().value(QLatin1String("tag")).toString();
            out.fields.append({tag, reader.readElementText()});
        } else if (inRecord && name == QLatin1String("datafield")) {
            const QXmlStreamAttributes a = reader.attributes();
            auto indicator = [&a](const char* which) {
                const QString v = a.value(QLatin1String(which)).toString();
                // A missing indicator becomes a blank and a longer one is cut to one character, so
                // the field's text always starts with exactly two indicator characters.
                return v.isEmpty() ? QStringLiteral(" ") : v.left(1);
            };
            out.fields.append({a.value(QLatin1String("tag")).toString(), indicator("ind1") + indicator("ind2")});
        } else if (inRecord && name == QLatin1String("subfield") && !out.fields.isEmpty()) {
            const QString code = reader.attributes().value(QLatin1String("code")).toString().left(1);
            out.fields.last().data += QChar(kSubfieldMark) + code + reader.readElementText();
        }
    }
    // The end was reached without a closed record. hasError tells malformed XML apart from
    // well-formed XML that holds no record, and the partial fields are discarded.
    out.fields.clear();
    out.error = reader.hasError() ? QStringLiteral("MARCXML记录读不懂: ") + reader.errorString()
                                  : QStringLiteral("不是MARCXML记录");
    return out;
}

MarcFile readMarc(const QByteArray& file)
{
    MarcFile out;
    for (const RawRecord& record : splitRecords(file)) {
        // The charset is left at Auto, so each record is detected on its own.
        const ParsedRecord parsed = parseRecord(record.bytes);
        if (!parsed.error.isEmpty())
            out.skipped.append({record.line, parsed.error});
        else
            out.books.append(previewOf(parsed.fields));
    }
    return out;
}

} // namespace shelvar::marc
