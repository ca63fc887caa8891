#include "spreadsheet/XlsReader.h"

#include <QDateTime>
#include <QFile>
#include <freexl.h>

namespace shelvar {

namespace {

QString freexlError(int code)
{
    return QStringLiteral("cannot read the .xls workbook (libfreexl error %1)").arg(code);
}

QVariant cellValue(const FreeXL_CellValue& value)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        return double(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return value.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
        const QString text = QString::fromUtf8(value.value.text_value);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case FREEXL_CELL_DATE:
        return QDate::fromString(QString::fromLatin1(value.value.text_value), QStringLiteral("yyyy-MM-dd"));
    case FREEXL_CELL_DATETIME: {
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(value.value.text_value),
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (at.time() == QTime(0, 0))
            return at.date();
        return at;
    }
    case FREEXL_CELL_TIME:
        return QTime::fromString(QString::fromLatin1(value.value.text_value), QStringLiteral("HH:mm:ss"));
    default:
        return {};
    }
}

} // namespace

std::unique_ptr<XlsReader> XlsReader::open(const QString& path, QString* error)
{
    std::unique_ptr<XlsReader> reader(new XlsReader());
    const QByteArray nativePath = QFile::encodeName(path);
    const int rc = freexl_open(nativePath.constData(), &reader->handle_);
    if (rc != FREEXL_OK) {
        if (error)
            *error = freexlError(rc);
        return nullptr; // the destructor closes the half-open handle
    }
    unsigned int sheetCount = 0;
    freexl_get_info(reader->handle_, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
    for (unsigned int i = 0; i < sheetCount; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(reader->handle_, static_cast<unsigned short>(i), &name) != FREEXL_OK)
            name = "";
        reader->sheetNames_ << QString::fromUtf8(name);
    }
    if (reader->sheetNames_.isEmpty()) {
        if (error)
            *error = QStringLiteral("the workbook has no worksheet");
        return nullptr;
    }
    return reader;
}

XlsReader::~XlsReader()
{
    if (handle_)
        freexl_close(handle_);
}

bool XlsReader::readSheet(int index, SheetData* sheet, QString* error)
{
    if (index < 0 || index >= sheetNames_.size()) {
        if (error)
            *error = QStringLiteral("no sheet number %1").arg(index + 1);
        return false;
    }
    int rc = freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index));
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (rc == FREEXL_OK)
        rc = freexl_worksheet_dimensions(handle_, &rowCount, &columnCount);
    if (rc != FREEXL_OK) {
        if (error)
            *error = freexlError(rc);
        return false;
    }

    sheet->name = sheetNames_[index];
    sheet->rows.clear();
    sheet->columnCount = 0;
    // The sheet's dimensions may include formatted empty cells; keep only
    // the range up to the last cell that holds a value.
    int lastRow = -1;
    int lastColumn = -1;
    for (unsigned int r = 0; r < rowCount; ++r) {
        QVariantList cells(columnCount);
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle_, r, c, &value) != FREEXL_OK)
                continue;
            cells[c] = cellValue(value);
            if (cells[c].isValid()) {
                lastRow = int(r);
                lastColumn = std::max(lastColumn, int(c));
            }
        }
        sheet->rows << cells;
    }
    sheet->rows.resize(lastRow + 1);
    sheet->columnCount = lastColumn + 1;
    for (QVariantList& cells : sheet->rows)
        cells.resize(sheet->columnCount);
    return true;
}

} // namespace shelvar
