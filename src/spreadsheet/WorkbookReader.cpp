#include "spreadsheet/WorkbookReader.h"

#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsxReader.h"

#include <QDateTime>
#include <QFile>
#include <cmath>

namespace shelvar {

QVariant SheetData::cell(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size())
        return {};
    return rows[row][column];
}

std::unique_ptr<WorkbookReader> WorkbookReader::open(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    const QByteArray magic = file.read(8);
    file.close();
    if (magic.startsWith("PK\x03\x04"))
        return XlsxReader::open(path, error);
    if (magic == QByteArray::fromHex("d0cf11e0a1b11ae1"))
        return XlsReader::open(path, error);
    if (error)
        *error = QStringLiteral("not an Excel workbook");
    return nullptr;
}

bool WorkbookReader::readSheet(const QString& name, SheetData* sheet, QString* error)
{
    const int index = int(sheetNames().indexOf(name));
    if (index < 0) {
        if (error)
            *error = QStringLiteral("no sheet named %1").arg(name);
        return false;
    }
    return readSheet(index, sheet, error);
}

bool WorkbookReader::readActiveSheet(SheetData* sheet, QString* error)
{
    return readSheet(activeSheetIndex(), sheet, error);
}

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
