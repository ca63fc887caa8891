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
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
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

bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 58);
}

bool isBuiltInTimeFormat(int id)
{
    return (id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47);
}

} // namespace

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
        if (c == u'#' || c == u'?' || (c == u'0' && !hasTime) || c == u'@')
            return NumberFormatDateKind::None; // a number or text format
        if (c == u'y' || c == u'd' || c == u'e')
            hasDate = true;
        else if (c == u'h' || c == u's')
            hasTime = true;
        else if (c == u'm')
            hasMonthOrMinute = true;
    }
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

std::unique_ptr<XlsxReader> XlsxReader::open(const QString& path, QString* error)
{
    std::unique_ptr<XlsxReader> reader(new XlsxReader(path));
    if (!reader->load(error))
        return nullptr;
    return reader;
}

bool XlsxReader::readPart(const QString& name, QByteArray* data, QString* error) const
{
    unzFile zip = unzOpen64(QFile::encodeName(path_).constData());
    if (!zip) {
        if (error)
            *error = QStringLiteral("cannot open %1 as a zip archive").arg(path_);
        return false;
    }
    constexpr int kCaseInsensitive = 2;
    bool ok = unzLocateFile(zip, name.toUtf8().constData(), kCaseInsensitive) == UNZ_OK
        && unzOpenCurrentFile(zip) == UNZ_OK;
    if (!ok) {
        unzClose(zip);
        if (error)
            *error = QStringLiteral("the workbook has no part %1").arg(name);
        return false;
    }
    data->clear();
    char buffer[65536];
    int n = 0;
    while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
        data->append(buffer, n);
    // Closing the entry checks its CRC.
    ok = n == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
    unzClose(zip);
    if (!ok && error)
        *error = QStringLiteral("cannot read part %1").arg(name);
    return ok;
}

bool XlsxReader::load(QString* error)
{
    QByteArray workbook;
    if (!readPart(QStringLiteral("xl/workbook.xml"), &workbook, error))
        return false;
    loadWorkbook(workbook);
    if (sheetNames_.isEmpty()) {
        if (error)
            *error = QStringLiteral("the workbook has no worksheet");
        return false;
    }
    QByteArray part;
    if (readPart(QStringLiteral("xl/_rels/workbook.xml.rels"), &part, nullptr))
        loadRelationships(part);
    // The shared strings and styles are optional parts.
    if (readPart(QStringLiteral("xl/sharedStrings.xml"), &part, nullptr))
        loadSharedStrings(part);
    if (readPart(QStringLiteral("xl/styles.xml"), &part, nullptr))
        loadStyles(part);
    return true;
}

void XlsxReader::loadWorkbook(const QByteArray& data)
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
    if (activeSheet_ < 0 || activeSheet_ >= sheetNames_.size())
        activeSheet_ = 0;
}

void XlsxReader::loadRelationships(const QByteArray& data)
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
}

void XlsxReader::loadSharedStrings(const QByteArray& data)
{
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si")
            sharedStrings_ << readStringItem(xml);
    }
}

void XlsxReader::loadStyles(const QByteArray& data)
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
}

NumberFormatDateKind XlsxReader::dateKindOfStyle(int styleIndex) const
{
    if (styleIndex < 0 || styleIndex >= styleNumberFormats_.size())
        return NumberFormatDateKind::None;
    const int formatId = styleNumberFormats_[styleIndex];
    return dateKindOfFormat(formatId, customFormats_.value(formatId));
}

bool XlsxReader::readSheet(int index, SheetData* sheet, QString* error)
{
    if (index < 0 || index >= sheetNames_.size()) {
        if (error)
            *error = QStringLiteral("no sheet number %1").arg(index + 1);
        return false;
    }
    QString partName = relationTargets_.value(sheetRelationIds_.value(index));
    if (partName.isEmpty())
        partName = QStringLiteral("xl/worksheets/sheet%1.xml").arg(index + 1);
    QByteArray data;
    if (!readPart(partName, &data, error))
        return false;

    sheet->name = sheetNames_[index];
    sheet->rows.clear();
    sheet->columnCount = 0;

    QXmlStreamReader xml(data);
    int rowIndex = -1;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            rowIndex = ok && r > 0 ? r - 1 : rowIndex + 1;
            nextColumn = 0;
            continue;
        }
        if (xml.name() != u"c")
            continue;

        const auto attrs = xml.attributes();
        int row = rowIndex < 0 ? 0 : rowIndex;
        int column = nextColumn;
        parseCellReference(attrs.value(QLatin1String("r")), &row, &column);
        nextColumn = column + 1;
        const QString type = attrs.value(QLatin1String("t")).toString();
        const int style = attrs.value(QLatin1String("s")).toInt();

        QString value;
        bool hasValue = false;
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
        if (!hasValue || value.isEmpty())
            continue;

        QVariant cell;
        if (type == u"s") {
            const int i = value.toInt();
            cell = i >= 0 && i < sharedStrings_.size() ? sharedStrings_[i] : QString();
        } else if (type == u"str" || type == u"inlineStr") {
            cell = decodeEscapes(value);
        } else if (type == u"b") {
            cell = value.trimmed() == u"1" || value.trimmed() == u"true";
        } else if (type == u"e") {
            cell = value;
        } else if (type == u"d") {
            const QDateTime at = QDateTime::fromString(value, Qt::ISODate);
            if (at.isValid() && at.time() != QTime(0, 0))
                cell = at;
            else if (at.isValid())
                cell = at.date();
            else
                cell = value;
        } else {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok) {
                cell = value;
            } else {
                switch (dateKindOfStyle(style)) {
                case NumberFormatDateKind::None:
                    cell = number;
                    break;
                case NumberFormatDateKind::Date:
                case NumberFormatDateKind::DateTime: {
                    const QDateTime at = excelSerialToDateTime(number, date1904_);
                    if (at.time() == QTime(0, 0))
                        cell = at.date();
                    else
                        cell = at;
                    break;
                }
                case NumberFormatDateKind::Time:
                    if (number >= 0 && number < 1)
                        cell = excelSerialToDateTime(number, date1904_).time();
                    else
                        cell = excelSerialToDateTime(number, date1904_);
                    break;
                }
            }
        }
        if (cell.typeId() == QMetaType::QString && cell.toString().isEmpty())
            continue; // an empty text is an empty cell

        if (row >= sheet->rows.size())
            sheet->rows.resize(row + 1);
        QVariantList& cells = sheet->rows[row];
        if (column >= cells.size())
            cells.resize(column + 1);
        cells[column] = cell;
        sheet->columnCount = std::max(sheet->columnCount, column + 1);
    }
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(partName, xml.errorString());
        return false;
    }
    for (QVariantList& cells : sheet->rows)
        cells.resize(sheet->columnCount);
    return true;
}

} // namespace shelvar
