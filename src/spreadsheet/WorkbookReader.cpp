/*
 * Holds the sparse sheet store that every reader fills, the choice of reader by a file's first
 * bytes, and helpers shared by the readers for cell references, Excel serial dates and the text
 * form of a cell. SheetData keeps only rows that hold values, in a map by row number, and each
 * row's list ends at its last value. setCell is the one place that grows the store, and it keeps
 * the row count, column count and slot count in step under the limits.
 */
#include "spreadsheet/WorkbookReader.h"

#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsxReader.h"

#include <QDateTime>
#include <QFile>
#include <cmath>

namespace shelvar {

// A cell outside the stored rows, or past the stored length of its row, reads as an invalid
// QVariant, the same as an empty cell.
QVariant SheetData::cell(int row, int column) const
{
    const auto it = rows_.find(row);
    if (it == rows_.end() || column < 0 || column >= it->second.size())
        return {};
    return it->second[column];
}

// columnCount is at least the length of every stored row, so the resize only pads, and every row
// comes back the same width.
QVariantList SheetData::row(int row) const
{
    QVariantList cells;
    if (const auto it = rows_.find(row); it != rows_.end())
        cells = it->second;
    cells.resize(columnCount);
    return cells;
}

// Slots count list entries, not values: a row with a value in A1 and then J1 costs ten slots,
// because the list is resized to column + 1 with invalid values in the gap. Example: with slots_
// at 19 999 995, a new row with its first value in column 9 asks for 10 slots. 20 000 005 exceeds
// the default 20 000 000, so false is returned, and the empty row just made by rows_[row] is
// erased again.
bool SheetData::setCell(int row, int column, const QVariant& value, const ReadLimits& limits)
{
    if (row < 0 || column < 0 || row >= limits.maxRows || column >= limits.maxColumns)
        return false;
    // An empty value is dropped only after the position is checked, and before rows_ is touched,
    // so it never creates an empty row.
    if (!value.isValid())
        return true;
    QVariantList& cells = rows_[row];
    if (column >= cells.size()) {
        const qint64 grown = slots_ + (column + 1 - cells.size());
        if (grown > limits.maxCells) {
            if (cells.isEmpty())
                rows_.erase(row);
            return false;
        }
        slots_ = grown;
        cells.resize(column + 1);
    }
    // Overwriting a cell within the row's present length costs no slot.
    cells[column] = value;
    rowCount_ = std::max(rowCount_, row + 1);
    columnCount = std::max(columnCount, column + 1);
    return true;
}

void SheetData::clear()
{
    name.clear();
    columnCount = 0;
    rows_.clear();
    rowCount_ = 0;
    slots_ = 0;
}

// Only the first eight bytes choose the reader; the file's name plays no part. Files starting with
// the zip header go to XlsxReader. Files starting with the eight bytes tested next go to
// XlsReader, unless their start names an encrypted package. Anything else is refused.
std::unique_ptr<WorkbookReader> WorkbookReader::open(const QString& path, QString* error, const ReadLimits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开文件 %1: %2").arg(path, file.errorString());
        return nullptr;
    }
    const QByteArray magic = file.read(8);
    if (magic.startsWith("PK\x03\x04")) {
        file.close();
        return XlsxReader::open(path, error, limits);
    }
    if (magic == QByteArray::fromHex("d0cf11e0a1b11ae1")) {
        // An .xlsx saved with a password is a compound file holding the
        // encrypted package; its stream names are UTF-16.
        file.seek(0);
        const QByteArray head = file.read(1 << 20);
        file.close();
        // The search covers only the bytes read, the first 1 MiB. The 32 bytes are the 16
        // characters of the name at two bytes each.
        if (head.contains(QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32))) {
            if (error)
                *error = QStringLiteral("该工作簿设有密码(已加密),无法读取。请在Excel中去掉密码另存后再导入。");
            return nullptr;
        }
        return XlsReader::open(path, error, limits);
    }
    if (error)
        *error = QStringLiteral("该文件不是Excel工作簿(.xls或.xlsx)。");
    return nullptr;
}

bool WorkbookReader::readSheet(const QString& name, SheetData* sheet, QString* error)
{
    const int index = int(sheetNames().indexOf(name));
    if (index < 0) {
        if (error)
            *error = QStringLiteral("工作簿中没有名为 %1 的工作表。").arg(name);
        return false;
    }
    return readSheet(index, sheet, error);
}

bool WorkbookReader::readActiveSheet(SheetData* sheet, QString* error)
{
    return readSheet(activeSheetIndex(), sheet, error);
}

// Letters are read as base 26 with A = 1, upper or lower case: "AB12" gives col 1*26 + 2 = 28 and
// r = 12, returned as column 27 and row 11. A reference with no letters, no digits, row 0 or a
// non-digit after the digits is refused. The checks inside both loops stop overflow and anything
// beyond XFD1048576.
bool parseCellReference(QStringView reference, int* row, int* column)
{
    qsizetype i = 0;
    qint64 col = 0;
    while (i < reference.size() && reference[i].toUpper() >= u'A' && reference[i].toUpper() <= u'Z') {
        col = col * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
        if (col > 16384) // beyond XFD, Excel's last column
            return false;
        ++i;
    }
    if (i == 0 || i == reference.size())
        return false;
    qint64 r = 0;
    for (; i < reference.size(); ++i) {
        if (!reference[i].isDigit())
            return false;
        r = r * 10 + reference[i].digitValue();
        if (r > 1048576) // Excel's last row
            return false;
    }
    if (r == 0)
        return false;
    *row = int(r - 1);
    *column = int(col - 1);
    return true;
}

// Rounds to whole milliseconds, then borrows a day when the remainder is negative, so the time of
// day stays in range. For -0.25, ms is -21 600 000, which splits into days 0 and msOfDay -21 600
// 000, then into days -1 and 64 800 000 (18:00). In the 1900 system, serials 1 to 59 count from
// 1899-12-31, and later ones from 1899-12-30. So 59 is 1900-02-28, 60 is also 1900-02-28, and 61
// is 1900-03-01.
QDateTime excelSerialToDateTime(double serial, bool date1904)
{
    // Whole milliseconds, so 0.5 days is exactly noon and rounding noise goes.
    qint64 ms = qint64(std::llround(serial * 86400000.0));
    qint64 days = ms / 86400000;
    qint64 msOfDay = ms % 86400000;
    if (msOfDay < 0) {
        msOfDay += 86400000;
        --days;
    }
    QDate base;
    if (date1904)
        base = QDate(1904, 1, 1);
    else if (days < 60) // before Excel's phantom 1900-02-29
        base = QDate(1899, 12, 31);
    else
        base = QDate(1899, 12, 30);
    return QDateTime(base.addDays(days), QTime::fromMSecsSinceStartOfDay(int(msOfDay)));
}

QString cellText(const QVariant& cell)
{
    switch (cell.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Bool:
        return cell.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(cell.toDouble(), 'g', 15).toUpper();
    case QMetaType::QDate:
        return cell.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime at = cell.toDateTime();
        if (at.time() == QTime(0, 0))
            return at.date().toString(QStringLiteral("yyyy-MM-dd"));
        return at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QTime:
        return cell.toTime().toString(QStringLiteral("hh:mm:ss"));
    default:
        return cell.toString();
    }
}

} // namespace shelvar
