#include "spreadsheet/BiffOutline.h"

#include <vector>

namespace shelvar {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr qint64 kWholeChain = -1;

// Little-endian fields; callers have checked that at + width lies inside.
quint16 u16(const QByteArray& b, qsizetype at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

quint32 u32(const QByteArray& b, qsizetype at)
{
    return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
}

QString damaged(const QString& what)
{
    return QStringLiteral("无法读取该.xls工作簿,文件已损坏(%1)。").arg(what);
}

// The sectors of one chain of table, joined: sector n lies at base + n *
// sectorSize in data. Stops after wanted bytes (or at the chain's end when
// wanted is kWholeChain). False when the chain leaves the table or data,
// comes back to a sector (so it never holds more than data), or ends short.
bool readChain(const std::vector<quint32>& table, quint32 start, const QByteArray& data, qint64 base,
               qint64 sectorSize, qint64 wanted, QByteArray* out)
{
    out->clear();
    std::vector<bool> visited(table.size());
    quint32 sector = start;
    while (sector != kEndOfChain && (wanted == kWholeChain || out->size() < wanted)) {
        if (sector >= table.size() || visited[sector])
            return false;
        visited[sector] = true;
        const qint64 at = base + qint64(sector) * sectorSize;
        if (at >= data.size())
            return false;
        // The file's last sector may be cut short by its writer.
        out->append(data.constData() + at, qsizetype(std::min(sectorSize, data.size() - at)));
        sector = table[sector];
    }
    if (wanted == kWholeChain)
        return true;
    if (out->size() < wanted)
        return false;
    out->truncate(qsizetype(wanted));
    return true;
}

// The Workbook (BIFF8) or Book (BIFF5) stream of a compound file.
bool workbookStream(const QByteArray& file, QByteArray* stream, QString* error)
{
    if (file.size() < 512 || !file.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"))) {
        *error = damaged(QStringLiteral("不是复合文档"));
        return false;
    }
    const int sectorShift = u16(file, 0x1E);
    const int miniShift = u16(file, 0x20);
    if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6) {
        *error = damaged(QStringLiteral("扇区大小不对"));
        return false;
    }
    const qint64 sectorSize = qint64(1) << sectorShift;
    const qint64 perSector = sectorSize / 4;
    const qint64 sectorsInFile = file.size() / sectorSize;
    const auto sectorOffset = [&](quint32 n) { return (qint64(n) + 1) * sectorSize; };

    // The FAT's own sectors: 109 listed in the header, the rest in a chain of DIFAT sectors.
    std::vector<quint32> fatSectors;
    const quint32 fatCount = u32(file, 0x2C);
    if (fatCount > quint64(sectorsInFile)) {
        *error = damaged(QStringLiteral("分配表大小不对"));
        return false;
    }
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32(file, 0x4C + i * 4));
    quint32 difat = u32(file, 0x44);
    for (qint64 hops = 0; fatSectors.size() < fatCount; ++hops) {
        const qint64 at = sectorOffset(difat);
        if (difat >= kEndOfChain - 3 || hops > sectorsInFile || at + sectorSize > file.size()) {
            *error = damaged(QStringLiteral("分配表目录断开"));
            return false;
        }
        for (qint64 i = 0; i < perSector - 1 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(file, at + i * 4));
        difat = u32(file, at + (perSector - 1) * 4);
    }
    std::vector<quint32> fat;
    fat.reserve(size_t(fatCount * perSector));
    for (quint32 sector : fatSectors) {
        const qint64 at = sectorOffset(sector);
        if (sector >= kEndOfChain - 3 || at + sectorSize > file.size()) {
            *error = damaged(QStringLiteral("分配表超出文件"));
            return false;
        }
        for (qint64 i = 0; i < perSector; ++i)
            fat.push_back(u32(file, at + i * 4));
    }

    QByteArray directory;
    if (!readChain(fat, u32(file, 0x30), file, sectorSize, sectorSize, kWholeChain, &directory)
        || directory.size() < 128) {
        *error = damaged(QStringLiteral("目录断开"));
        return false;
    }
    // Entry 0 is the root; its chain is the mini stream holding the small streams.
    const quint32 miniStreamStart = u32(directory, 0x74);
    const quint32 miniStreamSize = u32(directory, 0x78);
    for (qsizetype entry = 0; entry + 128 <= directory.size(); entry += 128) {
        const int nameBytes = u16(directory, entry + 0x40);
        if (directory[entry + 0x42] != 2 || nameBytes < 2 || nameBytes > 64)
            continue; // not a stream
        QString name;
        for (int i = 0; i + 2 < nameBytes; i += 2)
            name += QChar(u16(directory, entry + i));
        if (name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) != 0
            && name.compare(QLatin1String("Book"), Qt::CaseInsensitive) != 0)
            continue;
        const quint32 start = u32(directory, entry + 0x74);
        // Version 3 files keep garbage in the size's high half; no stream outgrows its file.
        const qint64 size = u32(directory, entry + 0x78);
        if (size > file.size()) {
            *error = damaged(QStringLiteral("工作簿流的长度超出文件"));
            return false;
        }
        bool read = false;
        if (size >= u32(file, 0x38)) {
            read = readChain(fat, start, file, sectorSize, sectorSize, size, stream);
        } else {
            std::vector<quint32> miniFat;
            QByteArray miniFatBytes;
            QByteArray miniStream;
            read = readChain(fat, u32(file, 0x3C), file, sectorSize, sectorSize, kWholeChain, &miniFatBytes)
                && readChain(fat, miniStreamStart, file, sectorSize, sectorSize, miniStreamSize, &miniStream);
            for (qsizetype i = 0; read && i + 4 <= miniFatBytes.size(); i += 4)
                miniFat.push_back(u32(miniFatBytes, i));
            read = read && readChain(miniFat, start, miniStream, 0, 64, size, stream);
        }
        if (!read)
            *error = damaged(QStringLiteral("工作簿流断开"));
        return read;
    }
    *error = damaged(QStringLiteral("没有工作簿流"));
    return false;
}

// One BIFF record: its type and where its data lie in the stream.
struct Record {
    quint16 type = 0;
    qsizetype data = 0;
    quint16 length = 0;
    qsizetype next() const { return data + length; }
};

bool recordAt(const QByteArray& stream, qsizetype at, Record* record)
{
    if (at < 0 || at + 4 > stream.size())
        return false;
    record->type = u16(stream, at);
    record->length = u16(stream, at + 2);
    record->data = at + 4;
    return record->next() <= stream.size();
}

constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kFilePass = 0x002F;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kWindow1 = 0x003D;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kDimensions = 0x0200;

// The declared size of the worksheet whose BOF lies at at.
bool readDimensions(const QByteArray& stream, qsizetype at, bool biff8, BiffOutline::Sheet* sheet, QString* error)
{
    Record r;
    if (!recordAt(stream, at, &r) || r.type != kBof) {
        *error = damaged(QStringLiteral("工作表的位置不对"));
        return false;
    }
    for (at = r.next(); at < stream.size(); at = r.next()) {
        if (!recordAt(stream, at, &r)) {
            *error = damaged(QStringLiteral("记录超出工作簿流"));
            return false;
        }
        if (r.type == kEof)
            break;
        if (r.type != kDimensions)
            continue;
        if (r.length < (biff8 ? 12 : 8)) {
            *error = damaged(QStringLiteral("工作表的大小记录不完整"));
            return false;
        }
        sheet->declaredRows = biff8 ? u32(stream, r.data + 4) : u16(stream, r.data + 2);
        sheet->declaredColumns = u16(stream, r.data + (biff8 ? 10 : 6));
        return true;
    }
    return true; // no DIMENSIONS: nothing declared
}

} // namespace

bool readBiffOutline(const QByteArray& bytes, BiffOutline* outline, QString* error)
{
    *outline = {};
    QString why;
    QByteArray stream;
    if (!workbookStream(bytes, &stream, &why)) {
        if (error)
            *error = why;
        return false;
    }
    Record r;
    // BIFF2 to BIFF4 books start otherwise; nothing is known of them here.
    if (!recordAt(stream, 0, &r) || r.type != kBof || r.length < 2)
        return true;
    const bool biff8 = u16(stream, r.data) == 0x0600;
    QList<quint32> sheetStarts;
    bool windowSeen = false;
    for (qsizetype at = r.next(); at < stream.size(); at = r.next()) {
        if (!recordAt(stream, at, &r)) {
            why = damaged(QStringLiteral("记录超出工作簿流"));
            break;
        }
        if (r.type == kEof)
            break;
        if (r.type == kFilePass) {
            outline->encrypted = true; // what follows is enciphered
            return true;
        }
        if (r.type == kWindow1 && r.length >= 12 && !windowSeen) {
            outline->activeTab = u16(stream, r.data + 10);
            windowSeen = true;
        } else if (r.type == kBoundSheet && r.length >= 6) {
            sheetStarts << u32(stream, r.data);
            BiffOutline::Sheet sheet;
            sheet.type = quint8(stream[r.data + 5]);
            outline->sheets << sheet;
        } else if (r.type == kSst && r.length >= 8) {
            // Every string takes at least three bytes (length and flags).
            qint64 bytesHeld = r.length - 8;
            Record more;
            for (qsizetype c = r.next(); recordAt(stream, c, &more) && more.type == kContinue; c = more.next())
                bytesHeld += more.length;
            const quint32 strings = u32(stream, r.data + 4);
            if (qint64(strings) * 3 > bytesHeld) {
                why = damaged(QStringLiteral("共享字符串表声明有 %1 个字符串,容不下").arg(strings));
                break;
            }
        }
    }
    for (int i = 0; why.isEmpty() && i < outline->sheets.size(); ++i)
        if (outline->sheets[i].type == 0)
            readDimensions(stream, qsizetype(sheetStarts[i]), biff8, &outline->sheets[i], &why);
    if (!why.isEmpty()) {
        *outline = {};
        if (error)
            *error = why;
        return false;
    }
    if (outline->activeTab >= outline->sheets.size())
        outline->activeTab = 0;
    return true;
}

} // namespace shelvar
