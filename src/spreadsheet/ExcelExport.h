#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QAbstractItemModel;
class QTreeWidget;
class QWidget;

namespace shelvar {

class DataGridModel;

// A column of an export whose value is read for each row on its own, as the
// row is written (a picture the list does not hold): sql selects one value
// with one "?", bound to the row's key.
struct ExportLookup {
    int position = 0; // its column in the workbook
    QString field;    // its name in row 1
    QString sql;
};

// Lists of more rows than this show a progress bar with a cancel button
// while they are exported or read for a print.
inline constexpr int kProgressRows = 5000;

// Writes the rows of a list grid into a new workbook at path: row 1 holds the
// field names, then one row per record in the list's order, read by one
// forward-only statement as they are written. progress(rows written, total)
// returns false to stop. Returns the rows written, or -1 when stopped or
// refused (error says why; a stopped export leaves no file).
qint64 writeGridToXlsx(DataGridModel& model, const QString& path, const QList<ExportLookup>& lookups,
                       const std::function<bool(qint64, qint64)>& progress, QString* error);

// ExportDataSetToExcel for a list grid: the list's own statement is read once
// and streamed into the workbook, with a progress bar and cancel for big lists.
QString ExportDataSetToExcel(QWidget* parent, DataGridModel* model, const QList<ExportLookup>& lookups = {});

// Copies a list window's records into a new workbook and opens it in the
// operator's spreadsheet program: row 1 holds the field names (the header's
// FieldNameRole, else its caption), then one row per record in the model's
// order, every record fetched, each cell the typed value of Qt::EditRole.
// The workbook is kept in the temporary folder. Returns its path, or an empty
// text when nothing was written.
QString ExportDataSetToExcel(QWidget* parent, QAbstractItemModel* model);

// The same for a list view: nothing happens when it has no rows; else row 1
// holds the column captions and each list row gives one sheet row, its
// caption in column 1 and its sub-items after it.
QString ExportListViewToExcel(QWidget* parent, QTreeWidget* list);

// Opens a written workbook in the spreadsheet program; false when no program can.
using SpreadsheetLauncher = std::function<bool(const QString& path)>;

// Replaces the launcher the exports use (tests install one that starts
// nothing); an empty function restores the real one. Returns the previous one.
SpreadsheetLauncher setSpreadsheetLauncher(SpreadsheetLauncher launcher);

// The real launcher: the desktop's default application for .xlsx files, else
// a known spreadsheet program found in PATH.
bool openInSpreadsheetProgram(const QString& path);

// The first known spreadsheet program (libreoffice, localc, soffice, gnumeric,
// et) in the given folders, or in PATH when none are given; empty when none is.
QString findSpreadsheetProgram(const QStringList& searchPaths = {});

// A new file name in the temporary folder, made from the date and time.
QString newExportPath();

} // namespace shelvar
