#include "marc/MarcRecords.h"

#include "db/Gbk.h"

namespace shelvar::marc {

namespace {

constexpr char kSubfieldMark = 0x1F;
constexpr char kFieldTerminator = 0x1E;
constexpr char kRecordTerminator = 0x1D;
constexpr int kLeaderLength = 24;
constexpr int kEntryLength = 12;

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

// The price after "CNY": up to two places after its point (CNY25.00 gives
// 25.00); without a point, its digits (CNY25 gives 25).
QString priceIn(const QString& field)
{
    const int cny = field.indexOf(QStringLiteral("CNY"));
    if (cny < 0)
        return {};
    const QString rest = field.mid(cny + 3);
    const int point = rest.indexOf(QLatin1Char('.'));
    int digits = 0;
    while (digits < rest.size() && rest[digits].isDigit())
        ++digits;
    if (point >= 0 && point <= digits)
        return rest.left(point + 3).section(QChar(kSubfieldMark), 0, 0).trimmed();
    return rest.left(digits);
}

} // namespace

QString MarcField::subfield(QChar code) const
{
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
    auto countBreaks = [&line](const char* from, const char* to) {
        for (const char* c = from; c < to; ++c)
            if (*c == '\n' || (*c == '\r' && (c + 1 == to || c[1] != '\n')))
                ++line; // CR LF is one line break
    };
    qsizetype pos = 0;
    while (pos < n) {
        // Line breaks between records.
        const qsizetype gapStart = pos;
        while (pos < n && (file[pos] == '\r' || file[pos] == '\n'))
            ++pos;
        countBreaks(file.constData() + gapStart, file.constData() + pos);
        if (pos >= n)
            break;
        // A record whose leader length ends at its terminator is taken whole,
        // line breaks inside its text included; anything else ends at the
        // next line break or terminator.
        qsizetype end = -1;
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
        records.append({line, file.mid(pos, end - pos)});
        countBreaks(file.constData() + pos, file.constData() + end);
        pos = end;
    }
    return records;
}

ParsedRecord parseRecord(const QByteArray& record)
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
    const std::optional<int> base = decimal(record.mid(12, 5));
    if (!base) {
        out.error = QStringLiteral("数据基地址不是数字");
        return out;
    }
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
    if (data.endsWith(kRecordTerminator))
        data.chop(1);
    // The data part is converted once; its marks and terminators are ASCII
    // bytes that no GBK character contains, so they survive as characters.
    const bool utf8 = record[9] == 'a' || gbk::isUtf8(data);
    const QString text = utf8 ? QString::fromUtf8(data) : gbk::decode(data);
    // The first piece is the empty one before the directory's terminator.
    const QStringList pieces = text.split(QChar(kFieldTerminator));
    const int entries = int(directory.size() / kEntryLength);
    for (int k = 0; k < entries; ++k) {
        const QByteArray tag = directory.mid(k * kEntryLength, 3);
        out.fields.append({QString::fromLatin1(tag), k + 1 < pieces.size() ? pieces[k + 1] : QString()});
    }
    return out;
}

BookPreview previewOf(const QList<MarcField>& fields)
{
    BookPreview b;
    for (const MarcField& f : fields) {
        if (f.tag == QLatin1String("200")) {
            b.名称 = f.subfield(u'a');
            b.作者 = f.subfield(u'f');
        } else if (f.tag == QLatin1String("010")) {
            b.isbn = f.subfield(u'a');
            const QString price = priceIn(f.data);
            if (!price.isEmpty())
                b.价格 = price;
        } else if (f.tag == QLatin1String("210")) {
            b.出版地 = f.subfield(u'a');
            b.出版社 = f.subfield(u'c');
            b.出版时间 = f.subfield(u'd').left(8);
        } else if (f.tag == QLatin1String("215")) {
            const QString pages = f.subfield(u'a');
            const int ye = pages.indexOf(QStringLiteral("页"));
            b.页数 = ye < 0 ? QString() : pages.left(ye + 1);
            b.尺寸 = f.subfield(u'd');
            b.附件 = f.subfield(u'e');
        } else if (f.tag == QLatin1String("690")) {
            b.分类号 = f.subfield(u'a');
        } else if (f.tag == QLatin1String("606")) {
            b.分类名 = f.subfield(u'a');
        } else if (f.tag == QLatin1String("330")) {
            b.提要 = f.subfield(u'a');
        }
    }
    return b;
}

MarcFile readMarc(const QByteArray& file)
{
    MarcFile out;
    for (const RawRecord& record : splitRecords(file)) {
        const ParsedRecord parsed = parseRecord(record.bytes);
        if (!parsed.error.isEmpty())
            out.skipped.append({record.line, parsed.error});
        else
            out.books.append(previewOf(parsed.fields));
    }
    return out;
}

} // namespace shelvar::marc
