#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>

namespace shelvar {

// How much a workbook may ask for before it is refused. A workbook is read
// whole into memory, so these bound what a broken or hostile file can take:
// a zip bomb, a cell at row 2147483647, cells at A1 and XFD1048576.
struct ReadLimits {
    int maxRows = 1048576;                   // Excel's own last row
    int maxColumns = 16384;                  // Excel's own last column (XFD)
    qint64 maxPartBytes = 512LL << 20;       // one part of an .xlsx, inflated
    qint64 maxTotalBytes = 1024LL << 20;     // all parts of an .xlsx, inflated
    qint64 maxCells = 20'000'000;            // cell slots held for one sheet
};

// One worksheet as read from a workbook. Rows and columns count from 0 at the
// sheet's top-left cell (A1), so row 0 is the header row of an import sheet.
// A cell is a QString, a double, a bool, a QDate, a QDateTime, a QTime, or an
// invalid QVariant when empty. Only rows that hold a value are stored, each
// as far as its last value, so an empty stretch of the sheet costs nothing.
struct SheetData {
    QString name;
    int columnCount = 0; // up to the last column holding a value

    // Up to the last row holding a value (the used range).
    int rowCount() const { return rowCount_; }
    QVariant cell(int row, int column) const;
    // A row's cells, columnCount of them.
    QVariantList row(int row) const;
    // The rows that hold a value, by row number.
    const std::map<int, QVariantList>& storedRows() const { return rows_; }
    qint64 cellSlots() const { return slots_; }

    // Stores a cell; an empty value is not stored. False, with nothing
    // stored, when the cell lies past the limits or the sheet holds its
    // limit of cells already.
    bool setCell(int row, int column, const QVariant& value, const ReadLimits& limits = {});
    void clear();

private:
    std::map<int, QVariantList> rows_;
    int rowCount_ = 0;
    qint64 slots_ = 0;
};

// Reads .xlsx (Office Open XML) and .xls (BIFF) workbooks alike. The format
// is told by the file's first bytes, not by its name. Readers run in this
// process; readActiveSheetIsolated (SheetReaderProcess.h) runs them in a
// child process for files from outside.
class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;

    // Opens a workbook; nullptr with *error set when it cannot be read.
    static std::unique_ptr<WorkbookReader> open(const QString& path, QString* error = nullptr,
                                                const ReadLimits& limits = {});

    virtual QStringList sheetNames() const = 0;
    // The sheet that was active when the workbook was saved (0 when the file does not say).
    virtual int activeSheetIndex() const = 0;
    // Reads one sheet; false with *error set when it cannot be read whole.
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
