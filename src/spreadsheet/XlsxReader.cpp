/*
 * Reads .xlsx workbooks with minizip and QXmlStreamReader, inflating each needed part whole into
 * memory under the part and total byte limits. open calls load, which reads xl/workbook.xml for
 * sheet names, relationship ids, the 1904 flag and the active tab. load then reads the optional
 * relationships, shared strings and styles. These fill the tables readSheet uses later to find a
 * sheet's part, resolve shared-string cells and tell dates from plain numbers by a cell's style.
 * readSheet streams the sheet XML and stores each cell through SheetData::setCell. inflatedBytes_
 * is never reset, so the total limit covers every part a reader inflates, across all the sheets it
 * reads.
 */
#include "spreadsheet/XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <minizip/unzip.h>

namespace shelvar {

namespace {

// Text in the parts may carry characters written as _xHHHH_ (for example _x000D_).
QString decodeEscapes(const QString& text)
{
    // Text with no "_x" is returned as it is, without building a copy.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape needs seven characters, so i + 6 must still lie inside the text. Its four hex
        // digits give one UTF-16 code unit: "_x000D_" becomes a carriage return. A sequence whose
        // four characters are not hex is copied as it stands.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Collects the text of a <si> or <is> element: its <t> elements, plain or in
// rich-text runs, but not the phonetic guide (<rPh>). The reader stands on the
// element's start and ends on its end.
QString readStringItem(QXmlStreamReader& xml)
{
    // Keeps the element's own name so one function serves both <si> and <is>. Nested rPh elements
    // are counted, so a <t> anywhere inside a phonetic guide is skipped.
    const QString endName = xml.name().toString();
    QString text;
    int phoneticDepth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phoneticDepth;
            else if (xml.name() == u"t" && phoneticDepth == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phoneticDepth;
            else if (xml.name() == endName)
                break;
        }
    }
    return decodeEscapes(text);
}

// The built-in format ids taken as dates; id 22 is decided apart, in dateKindOfFormat, as a date
// with a time.
bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 58);
}

bool isBuiltInTimeFormat(int id)
{
    return (id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47);
}

} // namespace

// Built-in ids (below 164), or ids without a code, are decided by the id tables, and 22 is always
// a date with a time. A built-in id outside the tables falls through to its code when one is
// given. A code is scanned up to its first ';', skipping quoted text, escaped characters and
// bracketed colours or conditions. The first '#', '?', '@', or a '0' before any time token, ends
// the scan as no date. y, d and e mark a date, h and s mark a time, and m is a month only when no
// time token is found.
NumberFormatDateKind dateKindOfFormat(int formatId, const QString& formatCode)
{
    if (formatId == 22)
        return NumberFormatDateKind::DateTime;
    if (formatCode.isEmpty() || formatId < 164) {
        if (isBuiltInDateFormat(formatId))
            return NumberFormatDateKind::Date;
        if (isBuiltInTimeFormat(formatId))
            return NumberFormatDateKind::Time;
        if (formatCode.isEmpty())
            return NumberFormatDateKind::None;
    }
    // Any "general" in the code makes the cell a plain number before any letter is looked at.
    if (formatCode.contains(QLatin1String("general"), Qt::CaseInsensitive))
        return NumberFormatDateKind::None;
    bool hasDate = false;
    bool hasTime = false;
    bool hasMonthOrMinute = false;
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode[i].toLower();
        if (c == u';')
            break; // only the first section decides
        if (c == u'"') {
            i = formatCode.indexOf(u'"', i + 1);
            if (i < 0)
                break;
            continue;
        }
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is literal
            continue;
        }
        if (c == u'[') {
            const qsizetype close = formatCode.indexOf(u']', i);
            if (close < 0)
                break;
            const QString inside = formatCode.mid(i + 1, close - i - 1).toLower();
            // [h], [mm], [ss]: elapsed time; anything else is a colour or condition.
            if (!inside.isEmpty() && (inside[0] == u'h' || inside[0] == u'm' || inside[0] == u's'))
                hasTime = true;
            i = close;
            continue;
        }
        // A '0' after a time token, as in "ss.000", is fractions of a second and does not make
        // this a number format.
        if (c == u'#' || c == u'?' || (c == u'0' && !hasTime) || c == u'@')
            return NumberFormatDateKind::None; // a number or text format
        if (c == u'y' || c == u'd' || c == u'e')
            hasDate = true;
        else if (c == u'h' || c == u's')
            hasTime = true;
        else if (c == u'm')
            hasMonthOrMinute = true;
    }
    // Examples: in "mm:ss" the s sets hasTime, so m is minutes and the kind is Time. "mmm" alone
    // has no time token and is a Date. "yyyy-mm-dd hh:mm" is DateTime.
    if (hasMonthOrMinute && !hasTime)
        hasDate = true; // m without hours or seconds is the month
    if (hasDate && hasTime)
        return NumberFormatDateKind::DateTime;
    if (hasDate)
        return NumberFormatDateKind::Date;
    if (hasTime)
        return NumberFormatDateKind::Time;
    return NumberFormatDateKind::None;
}

// The reader is built before load so load can fill its members. On failure the half-built reader
// is dropped with the unique_ptr.
std::unique_ptr<XlsxReader> XlsxReader::open(const QString& path, QString* error, const ReadLimits& limits)
{
    std::unique_ptr<XlsxReader> reader(new XlsxReader(path, limits));
    if (!reader->load(error))
        return nullptr;
    return reader;
}

namespace {

QString megabytes(qint64 bytes) { return QString::number(bytes >> 20); }

// Returns true when the stream hit an error. It also fills *error with the part's name, the line
// and the parser's message, so the caller only has to stop.
bool xmlFailed(const QXmlStreamReader& xml, const QString& part, QString* error)
{
    if (!xml.hasError())
        return false;
    if (error)
        *error = QStringLiteral("工作簿的 %1 已损坏(第 %2 行: %3),无法读取。")
                     .arg(part)
                     .arg(xml.lineNumber())
                     .arg(xml.errorString());
    return true;
}

} // namespace

// Opens the archive afresh for each part, so a reader holds no open archive between calls. Missing
// is kept apart from Broken so load can skip absent optional parts. Each chunk is added to
// inflatedBytes_ before the limits are checked, so a refused chunk is counted but not appended. A
// part is Read only when no limit was hit, the last read returned 0 (end rather than error) and
// closing the entry succeeded. Every other outcome leaves data empty.
XlsxReader::PartRead XlsxReader::readPart(const QString& name, QByteArray* data, QString* error)
{
    data->clear();
    unzFile zip = unzOpen64(QFile::encodeName(path_).constData());
    if (!zip) {
        if (error)
            *error = QStringLiteral("%1 不是完整的.xlsx工作簿(无法作为zip打开)。").arg(path_);
        return PartRead::Broken;
    }
    constexpr int kCaseInsensitive = 2;
    if (unzLocateFile(zip, name.toUtf8().constData(), kCaseInsensitive) != UNZ_OK) {
        unzClose(zip);
        if (error)
            *error = QStringLiteral("工作簿中缺少 %1。").arg(name);
        return PartRead::Missing;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        unzClose(zip);
        if (error)
            *error = QStringLiteral("工作簿的 %1 无法解压(文件损坏或已加密)。").arg(name);
        return PartRead::Broken;
    }
    char buffer[65536];
    int n = 0;
    QString refusal;
    while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
        inflatedBytes_ += n;
        // Example with the default 512 MiB part limit: a part that would inflate to 600 MiB is cut
        // off at the chunk that crosses 512 MiB, and nothing past it is inflated.
        if (data->size() + n > limits_.maxPartBytes) {
            refusal = QStringLiteral("工作簿的 %1 解压后超过 %2 MB,拒绝读取(文件可能是压缩炸弹)。")
                          .arg(name, megabytes(limits_.maxPartBytes));
            break;
        }
        if (inflatedBytes_ > limits_.maxTotalBytes) {
            refusal = QStringLiteral("工作簿解压后超过 %1 MB,拒绝读取(文件可能是压缩炸弹)。")
                          .arg(megabytes(limits_.maxTotalBytes));
            break;
        }
        data->append(buffer, n);
    }
    // Closing the entry checks its CRC.
    const bool whole = refusal.isEmpty() && n == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
    unzClose(zip);
    if (whole)
        return PartRead::Read;
    data->clear();
    if (error)
        *error = refusal.isEmpty() ? QStringLiteral("工作簿的 %1 已损坏(解压出错),无法读取。").arg(name) : refusal;
    return PartRead::Broken;
}

// xl/workbook.xml is the only part that must exist. readPart writes a message even for an optional
// part that is simply missing, so *error is cleared at the end of a successful load.
bool XlsxReader::load(QString* error)
{
    QByteArray part;
    if (readPart(QStringLiteral("xl/workbook.xml"), &part, error) != PartRead::Read)
        return false;
    if (!loadWorkbook(part, error))
        return false;
    if (sheetNames_.isEmpty()) {
        if (error)
            *error = QStringLiteral("工作簿中没有工作表。");
        return false;
    }
    // The relationships, shared strings and styles may be absent; when
    // present they must read whole.
    struct Optional {
        const char* name;
        bool (XlsxReader::*load)(const QByteArray&, QString*);
    };
    const Optional parts[] = {
        {"xl/_rels/workbook.xml.rels", &XlsxReader::loadRelationships},
        {"xl/sharedStrings.xml", &XlsxReader::loadSharedStrings},
        {"xl/styles.xml", &XlsxReader::loadStyles},
    };
    for (const Optional& p : parts) {
        switch (readPart(QString::fromLatin1(p.name), &part, error)) {
        case PartRead::Missing:
            break;
        case PartRead::Broken:
            return false;
        case PartRead::Read:
            if (!(this->*p.load)(part, error))
                return false;
            break;
        }
    }
    if (error)
        error->clear();
    return true;
}

// Appends a sheet name and a relationship id together for each <sheet>, so index i of both lists
// belongs to the same sheet. A sheet without an id attribute gets an empty id, which later sends
// readSheet to the sheetN.xml name. activeTab is taken from any workbookView carrying it, and the
// last one wins. A value that is not a number reads as 0, and one out of range is reset to 0
// below.
bool XlsxReader::loadWorkbook(const QByteArray& data, QString* error)
{
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto attrs = xml.attributes();
        if (xml.name() == u"sheet") {
            sheetNames_ << attrs.value(QLatin1String("name")).toString();
            // The id attribute lives in the relationships namespace; its prefix varies.
            QString relationId;
            for (const auto& a : attrs)
                if (a.name() == u"id")
                    relationId = a.value().toString();
            sheetRelationIds_ << relationId;
        } else if (xml.name() == u"workbookPr") {
            const auto v = attrs.value(QLatin1String("date1904"));
            date1904_ = v == u"1" || v == u"true";
        } else if (xml.name() == u"workbookView" && attrs.hasAttribute(QLatin1String("activeTab"))) {
            activeSheet_ = attrs.value(QLatin1String("activeTab")).toInt();
        }
    }
    if (xmlFailed(xml, QStringLiteral("xl/workbook.xml"), error))
        return false;
    if (activeSheet_ < 0 || activeSheet_ >= sheetNames_.size())
        activeSheet_ = 0;
    return true;
}

// A Target starting with '/' is rooted in the package and loses the slash. Any other Target is
// taken relative to xl/ and normalised, so "worksheets/sheet1.xml" becomes
// "xl/worksheets/sheet1.xml" and "../xl/sheet2.xml" becomes "xl/sheet2.xml".
bool XlsxReader::loadRelationships(const QByteArray& data, QString* error)
{
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"Relationship")
            continue;
        const auto attrs = xml.attributes();
        QString target = attrs.value(QLatin1String("Target")).toString();
        if (target.startsWith(u'/'))
            target = target.mid(1);
        else
            target = QDir::cleanPath(QStringLiteral("xl/") + target);
        relationTargets_.insert(attrs.value(QLatin1String("Id")).toString(), target);
    }
    return !xmlFailed(xml, QStringLiteral("xl/_rels/workbook.xml.rels"), error);
}

// Each <si> adds one entry in document order, so a cell's shared-string index is its position in
// this list.
bool XlsxReader::loadSharedStrings(const QByteArray& data, QString* error)
{
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si")
            sharedStrings_ << readStringItem(xml);
    }
    return !xmlFailed(xml, QStringLiteral("xl/sharedStrings.xml"), error);
}

// Only xf elements inside cellXfs are listed, so the position in styleNumberFormats_ matches the s
// attribute a cell carries. A missing numFmtId reads as 0.
bool XlsxReader::loadStyles(const QByteArray& data, QString* error)
{
    QXmlStreamReader xml(data);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto attrs = xml.attributes();
            if (xml.name() == u"numFmt") {
                customFormats_.insert(attrs.value(QLatin1String("numFmtId")).toInt(),
                                      attrs.value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == u"xf") {
                styleNumberFormats_ << attrs.value(QLatin1String("numFmtId")).toInt();
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    return !xmlFailed(xml, QStringLiteral("xl/styles.xml"), error);
}

// A style index out of range, including every index when styles.xml was absent, counts as no date.
NumberFormatDateKind XlsxReader::dateKindOfStyle(int styleIndex) const
{
    if (styleIndex < 0 || styleIndex >= styleNumberFormats_.size())
        return NumberFormatDateKind::None;
    const int formatId = styleNumberFormats_[styleIndex];
    return dateKindOfFormat(formatId, customFormats_.value(formatId));
}

// Chooses a cell's value by its t attribute. s is an index into the shared strings and must exist;
// str and inlineStr are text; b is a boolean; e keeps the error text; d is an ISO date. Anything
// else is a number whose style may make it a date or time, and text that does not parse as a
// number stays text. *error is set only for a missing shared string, which makes readSheet refuse
// the whole sheet.
QVariant XlsxReader::cellValue(const QString& type, int style, const QString& value, QString* error) const
{
    if (type == u"s") {
        bool ok = false;
        const qint64 i = value.trimmed().toLongLong(&ok);
        if (!ok || i < 0 || i >= sharedStrings_.size()) {
            if (error)
                *error = QStringLiteral("单元格引用的共享字符串 %1 不存在(共 %2 个),工作簿不完整。")
                             .arg(value.left(20))
                             .arg(sharedStrings_.size());
            return {};
        }
        return sharedStrings_[i];
    }
    if (type == u"str" || type == u"inlineStr")
        return decodeEscapes(value);
    if (type == u"b")
        return value.trimmed() == u"1" || value.trimmed() == u"true";
    if (type == u"e")
        return value;
    // A d value at midnight becomes a QDate, and text that does not parse is kept as text.
    if (type == u"d") {
        const QDateTime at = QDateTime::fromString(value, Qt::ISODate);
        if (at.isValid() && at.time() != QTime(0, 0))
            return at;
        if (at.isValid())
            return at.date();
        return value;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return value;
    switch (dateKindOfStyle(style)) {
    case NumberFormatDateKind::None:
        return number;
    case NumberFormatDateKind::Date:
    case NumberFormatDateKind::DateTime: {
        // The negated test keeps as a number any value failing either comparison, NaN included,
        // because every comparison with NaN is false.
        if (!(number > -1e7 && number < 1e7))
            return number; // no date Excel could show
        const QDateTime at = excelSerialToDateTime(number, date1904_);
        if (at.time() == QTime(0, 0))
            return at.date();
        return at;
    }
    case NumberFormatDateKind::Time:
        // A fraction of a day under a time format becomes a bare QTime: 0.75 gives 18:00:00.
        // Negative values, or values of a day or more, keep their date as a QDateTime.
        if (number >= 0 && number < 1)
            return excelSerialToDateTime(number, date1904_).time();
        if (!(number > -1e7 && number < 1e7))
            return number;
        return excelSerialToDateTime(number, date1904_);
    }
    return number;
}

// Finds the sheet's part through its relationship id, falling back to xl/worksheets/sheetN.xml (N
// from 1) when the id or its target is unknown. The part is read before the sheet is cleared, so a
// missing or broken part leaves the caller's sheet untouched; every later failure clears it.
bool XlsxReader::readSheet(int index, SheetData* sheet, QString* error)
{
    if (index < 0 || index >= sheetNames_.size()) {
        if (error)
            *error = QStringLiteral("工作簿中没有第 %1 个工作表。").arg(index + 1);
        return false;
    }
    QString partName = relationTargets_.value(sheetRelationIds_.value(index));
    if (partName.isEmpty())
        partName = QStringLiteral("xl/worksheets/sheet%1.xml").arg(index + 1);
    QByteArray data;
    if (readPart(partName, &data, error) != PartRead::Read)
        return false;

    sheet->clear();
    sheet->name = sheetNames_[index];

    auto refuse = [&](const QString& why) {
        if (error)
            *error = why;
        sheet->clear();
        return false;
    };
    const QString tooLarge = QStringLiteral("工作表超出 %1 行、%2 列或 %3 个单元格的上限,拒绝读取。")
                                 .arg(limits_.maxRows)
                                 .arg(limits_.maxColumns)
                                 .arg(limits_.maxCells);

    QXmlStreamReader xml(data);
    // rowIndex starts at -1, so a first <row> without r is row 0, and each later row without r
    // takes the row after the previous one. A cell without r takes the column after the previous
    // cell of its row, and a cell outside any row goes to row 0.
    qint64 rowIndex = -1;
    qint64 nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            const auto r = xml.attributes().value(QLatin1String("r"));
            if (r.isEmpty()) {
                ++rowIndex;
            } else {
                bool ok = false;
                const qint64 number = r.toLongLong(&ok);
                // Row numbers in r count from 1, so 0, negative numbers and text that is not a
                // number mark the file as broken.
                if (!ok || number < 1)
                    return refuse(QStringLiteral("工作表中的行号 %1 无效,工作簿已损坏。").arg(r.left(20)));
                rowIndex = number - 1;
            }
            // rowIndex is 64-bit, so a huge r such as 9999999999 is refused here and never wraps
            // when narrowed to int.
            if (rowIndex >= limits_.maxRows)
                return refuse(tooLarge);
            nextColumn = 0;
            continue;
        }
        if (xml.name() != u"c")
            continue;

        const auto attrs = xml.attributes();
        int row = rowIndex < 0 ? 0 : int(rowIndex);
        // nextColumn is capped at maxColumns before narrowing, so a run of unnumbered cells is
        // refused by the check below instead of wrapping.
        int column = int(std::min<qint64>(nextColumn, limits_.maxColumns));
        const auto reference = attrs.value(QLatin1String("r"));
        // An explicit r overrides both counters for this cell, and nextColumn follows it: after
        // C5, a cell without r lands in column D of the current row.
        if (!reference.isEmpty() && !parseCellReference(reference, &row, &column))
            return refuse(QStringLiteral("单元格位置 %1 无效或超出Excel的范围,拒绝读取。").arg(reference.left(20)));
        if (row >= limits_.maxRows || column >= limits_.maxColumns)
            return refuse(tooLarge);
        nextColumn = qint64(column) + 1;
        const QString type = attrs.value(QLatin1String("t")).toString();
        // A missing s gives style 0.
        const int style = attrs.value(QLatin1String("s")).toInt();

        QString value;
        bool hasValue = false;
        // Consumes the cell up to its end tag. A <v> or an inline <is> supplies the value, and any
        // other child, such as a formula, is skipped whole, so its text never becomes the value.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"v") {
                value = xml.readElementText();
                hasValue = true;
            } else if (xml.isStartElement() && xml.name() == u"is") {
                value = readStringItem(xml);
                hasValue = true;
            } else if (xml.isStartElement()) {
                xml.skipCurrentElement(); // formulas and extensions
            } else if (xml.isEndElement() && xml.name() == u"c") {
                break;
            }
        }
        // A cell with no value, or an empty one, is dropped before its type is looked at, so an
        // empty shared-string index never reaches cellValue.
        if (!hasValue || value.isEmpty())
            continue;

        QString cellError;
        const QVariant cell = cellValue(type, style, value, &cellError);
        if (!cellError.isEmpty())
            return refuse(cellError);
        // A shared or inline string can still be empty, for example one holding only phonetic
        // text. It is dropped like an empty cell.
        if (cell.typeId() == QMetaType::QString && cell.toString().isEmpty())
            continue; // an empty text is an empty cell
        // Row and column were already checked, so only the cell-slot limit can make this fail.
        if (!sheet->setCell(row, column, cell, limits_))
            return refuse(tooLarge);
    }
    // An XML error after some cells clears what was stored, so a sheet comes back whole or not at
    // all.
    if (xmlFailed(xml, partName, error)) {
        sheet->clear();
        return false;
    }
    return true;
}

} // namespace shelvar
