#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QAbstractItemModel;
class QTreeWidget;
class QWidget;

namespace shelvar {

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
