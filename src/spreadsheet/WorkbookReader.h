#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace shelvar {

// One worksheet as read from a workbook. Rows and columns count from 0 at the
// sheet's top-left cell (A1), so row 0 is the header row of an import sheet.
// A cell is a QString, a double, a bool, a QDate, a QDateTime, a QTime, or an
// invalid QVariant when empty.
struct SheetData {
    QString name;
    QList<QVariantList> rows; // every row has columnCount cells
    int columnCount = 0;

    int rowCount() const { return int(rows.size()); }
    QVariant cell(int row, int column) const;
};

// Reads .xlsx (Office Open XML) and .xls (BIFF) workbooks alike. The format
// is told by the file's first bytes, not by its name.
class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;

    // Opens a workbook; nullptr with *error set when it cannot be read.
    static std::unique_ptr<WorkbookReader> open(const QString& path, QString* error = nullptr);

    virtual QStringList sheetNames() const = 0;
    // The sheet that was active when the workbook was saved (0 when the file does not say).
    virtual int activeSheetIndex() const = 0;
    // Reads one sheet; false with *error set when it cannot be read.
    virtual bool readSheet(int index, SheetData* sheet, QString* error = nullptr) = 0;

    // By name; false when no sheet has that name.
    bool readSheet(const QString& name, SheetData* sheet, QString* error = nullptr);
    bool readActiveSheet(SheetData* sheet, QString* error = nullptr);
};

// "AB12" → row 11, column 27 (both from 0). False for anything else.
bool parseCellReference(QStringView reference, int* row, int* column);

// An Excel serial day number as a date and time (1900 or 1904 date system).
// The 1900 system counts the nonexistent 1900-02-29, as Excel does.
QDateTime excelSerialToDateTime(double serial, bool date1904 = false);

// The text form an import reads from a cell: text unchanged, a number in
// general form (up to 15 significant digits), a date as "yyyy-MM-dd" (with
// " hh:mm:ss" when it has a time), a boolean as TRUE/FALSE, empty as "".
QString cellText(const QVariant& cell);

} // namespace shelvar
