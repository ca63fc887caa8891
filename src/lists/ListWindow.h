#pragma once

#include "db/Db.h"
#include "report/PreparedReport.h"
#include "spreadsheet/ExcelExport.h"
#include "widgets/Prompt.h"
#include "widgets/DataGrid.h"
#include "widgets/FormHelpers.h"

#include <QDialog>
#include <QMenu>
#include <functional>

class QAction;
class QToolBar;
class QVBoxLayout;

namespace shelvar {

class Clock;
class Db;
class TableDataSource;

// The frame of a list window: the tool bar ToolBar1 above the grid, boxes
// between them, the column table, and the commands every list has. A window
// places each command on its bar under its own designer name and caption:
//
//   addRefreshAction("ToolButton6");
//   addPrintAction("ToolButton8", QStringLiteral("打印报表"));
//   addExcelAction("ToolButton10", QStringLiteral("转EXCEL"));
//   addExitAction("ToolButton13");
//
// Printing and exporting read the list's own statement once, forward only;
// lists of more than kProgressRows rows show a progress bar with cancel.
// Every failure is shown through Prompt: nothing thrown leaves a handler.
class ListWindow : public QDialog {
    Q_OBJECT
public:
    // The clock gives the moment printed on the window's reports.
    ListWindow(Db& db, const Clock& clock, const char* objectName, const QString& caption, QWidget* parent = nullptr);

    QToolBar* ToolBar1;
    DataGrid* grid;

    // The report template that printList() fills with the listed rows.
    virtual QString printTemplate() const { return {}; }
    // Columns an export adds beside the list's own (a picture read per row).
    virtual QList<ExportLookup> exportLookups() const { return {}; }

    // 刷新: the rows again, sort, filters and current row kept.
    void refreshList();
    // 打印: the report over every listed row, in the list's order.
    void printList();
    // 转Excel: every listed row into a new workbook, opened in the spreadsheet program.
    void exportList();
    // 删除: asks "您是否要删除" with the row's caption, runs remove, and reads
    // the list again; a refusal is told and the list stays as it was.
    void deleteAfterAsking(const QString& caption, const std::function<void()>& remove);
    // Shows the rows of a statement; false (the list emptied, the refusal
    // shown) when the database refuses it.
    bool showQuery(const QString& sql, const QVariantList& params = {});

    // Every listed row, typed, for a report; nullopt when the operator cancelled.
    std::optional<TableDataSource> listedRows();

    // A template over every listed row, or over the current row alone; nothing
    // when the operator cancelled reading a long list or there is no row.
    // Throws ReportError.
    std::optional<PreparedReport> prepareOverList(const QString& templatePath);
    std::optional<PreparedReport> prepareOverCurrentRow(const QString& templatePath);

protected:
    QAction* addRefreshAction(const char* name, const QString& caption = QStringLiteral("刷新"));
    QAction* addPrintAction(const char* name, const QString& caption = QStringLiteral("打印"));
    QAction* addExcelAction(const char* name, const QString& caption = QStringLiteral("转Excel"));
    QAction* addExitAction(const char* name, const QString& caption = QStringLiteral("退出"));
    // A tool-bar command that drops down a menu (单打); menu items come from addMenuItem.
    QMenu* addDropDownAction(const char* name, const QString& caption, QAction** action);
    // A named menu item running a handler of this window.
    template <class Window, class Handler>
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption, Window* window, Handler handler)
    {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        onSignal(a, &QAction::triggered, window, handler);
        return a;
    }
    // Shows a prepared print in the preview; nothing for none.
    void showPrint(std::optional<PreparedReport> report, const QString& title);
    // Puts a widget (a group of search boxes) between the tool bar and the grid.
    void addAboveGrid(QWidget* widget);
    Db& db_;
    const Clock& clock_;

private:
    QVBoxLayout* layout_;
};

} // namespace shelvar
