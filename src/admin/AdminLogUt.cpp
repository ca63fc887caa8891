/*
 * Builds the administrator-log list on top of ListWindow: toolbar actions, a grid of five columns
 * keyed by id with a row count, and its query from AdminLogRecords. Deletions go through
 * AdminLogRecords after a confirmation; a DbError is shown and leaves the list as it was. Export
 * and print are handed to ListWindow's exportList and printList, and printing uses the report
 * resource that reportTemplate names.
 */
#include "admin/AdminLogUt.h"

#include "admin/AdminLogRecords.h"
#include "db/Db.h"
#include "report/ReportData.h"
#include "report/ReportOutput.h"
#include "spreadsheet/ExcelExport.h"
#include "widgets/DataGrid.h"
#include "widgets/DataGridFilterPopup.h"
#include "widgets/Prompt.h"
#include "widgets/FormHelpers.h"

#include <QToolBar>
#include <QVBoxLayout>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this free function; it
// registers the admin resources that reportTemplate's path points into.
static void loadAdminResources()
{
    Q_INIT_RESOURCE(admin);
}

namespace shelvar {

TAdminLogFm::TAdminLogFm(Db& db, const Clock& clock, QWidget* parent)
    : ListWindow(db, clock, "TAdminLogFm", QStringLiteral("管理员日志"), parent)
{
    loadAdminResources();
    ToolButton1 = namedAction(ToolBar1, "ToolButton1", QStringLiteral("删除当前"), this, &TAdminLogFm::ToolButton1Click);
    ToolButton6 = namedAction(ToolBar1, "ToolButton6", QStringLiteral("全部删除"), this, &TAdminLogFm::ToolButton6Click);
    ToolButton2 = addExcelAction("ToolButton2", QStringLiteral("导出Excel"));
    ToolButton3 = addPrintAction("ToolButton3", QStringLiteral("打印"));
    ToolButton5 = addExitAction("ToolButton5");

    grid->setColumns({{QStringLiteral("id"), QStringLiteral("id"), false, GridFormat::Integer, 60},
                      {QStringLiteral("事件"), QStringLiteral("事件")},
                      {QStringLiteral("日期"), QStringLiteral("日期"), false, GridFormat::Plain, 150},
                      {QStringLiteral("管理员"), QStringLiteral("管理员")},
                      {QStringLiteral("说明"), QStringLiteral("说明"), false, GridFormat::Plain, 420}});
    grid->setKeyField(QStringLiteral("id"));
    grid->setSummaries({{QStringLiteral("id"), GridSummary::Kind::Count}});
    grid->setQuery(AdminLogRecords::listSql());
    resize(860, 520);
}

QString TAdminLogFm::reportTemplate()
{
    // The path resolves only after loadAdminResources has run, which the constructor does first.
    return QStringLiteral(":/admin/adminlog.json");
}

void TAdminLogFm::ToolButton1Click()
{
    // With no current row there is no id to delete, so the window returns before asking.
    if (grid->currentRow() < 0)
        return;
    if (!Prompt::ask(this, QStringLiteral("您是否要删除")))
        return;
    try {
        AdminLogRecords(db_).remove(grid->value(QStringLiteral("id")));
    } catch (const DbError& e) {
        Prompt::error(this, e.message());
        return;
    }
    // The list is refreshed only after a successful delete, so a refused one keeps the grid as it
    // was.
    refreshList();
}

void TAdminLogFm::ToolButton6Click()
{
    if (!Prompt::ask(this, QStringLiteral("您是否要全部删除")))
        return;
    try {
        AdminLogRecords(db_).removeAll();
    } catch (const DbError& e) {
        Prompt::error(this, e.message());
        return;
    }
    Prompt::info(this, QStringLiteral("删除完毕!"));
    // Records written from now on show when the window is opened again.
    grid->clear();
}

void TAdminLogFm::ToolButton2Click()
{
    exportList();
}

void TAdminLogFm::ToolButton3Click()
{
    printList();
}

} // namespace shelvar
