#include "admin/AdminLogUt.h"

#include "db/Clock.h"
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

static void loadAdminResources()
{
    Q_INIT_RESOURCE(admin);
}

namespace shelvar {

TAdminLogFm::TAdminLogFm(Db& db, const Clock& clock, QWidget* parent) : QDialog(parent), db_(db), clock_(clock)
{
    loadAdminResources();
    setObjectName(QStringLiteral("TAdminLogFm"));
    setWindowTitle(QStringLiteral("管理员日志"));
    ToolBar1 = namedToolBar(this);
    ToolButton1 = namedAction(ToolBar1, "ToolButton1", QStringLiteral("删除当前"), this, &TAdminLogFm::ToolButton1Click);
    ToolButton6 = namedAction(ToolBar1, "ToolButton6", QStringLiteral("全部删除"), this, &TAdminLogFm::ToolButton6Click);
    ToolButton2 = namedAction(ToolBar1, "ToolButton2", QStringLiteral("导出Excel"), this, &TAdminLogFm::ToolButton2Click);
    ToolButton3 = namedAction(ToolBar1, "ToolButton3", QStringLiteral("打印"), this, &TAdminLogFm::ToolButton3Click);
    ToolButton5 = namedAction(ToolBar1, "ToolButton5", QStringLiteral("退出"), this, &QDialog::close);

    grid = new DataGrid(db, this);
    grid->setColumns({{QStringLiteral("id"), QStringLiteral("id"), false, GridFormat::Integer, 60},
                      {QStringLiteral("事件"), QStringLiteral("事件")},
                      {QStringLiteral("日期"), QStringLiteral("日期"), false, GridFormat::Plain, 150},
                      {QStringLiteral("管理员"), QStringLiteral("管理员")},
                      {QStringLiteral("说明"), QStringLiteral("说明"), false, GridFormat::Plain, 420}});
    grid->setKeyField(QStringLiteral("id"));
    grid->setSummaries({{QStringLiteral("id"), GridSummary::Kind::Count}});
    grid->setQuery(QStringLiteral("select * from 管理员日志"));

    // The grid takes the whole width and every pixel below the tool bar.
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(ToolBar1);
    layout->addWidget(grid);
    resize(860, 520);
}

QString TAdminLogFm::reportTemplate()
{
    return QStringLiteral(":/admin/adminlog.json");
}

void TAdminLogFm::ToolButton1Click()
{
    if (grid->currentRow() < 0)
        return;
    if (!Prompt::ask(this, QStringLiteral("您是否要删除")))
        return;
    try {
        db_.execute(QStringLiteral("delete from 管理员日志 where id = ?"), {grid->value(QStringLiteral("id"))});
    } catch (const DbError& e) {
        Prompt::error(this, e.message());
        return;
    }
    grid->refresh();
}

void TAdminLogFm::ToolButton6Click()
{
    if (!Prompt::ask(this, QStringLiteral("您是否要全部删除")))
        return;
    try {
        db_.execute(QStringLiteral("delete from 管理员日志"));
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
    ExportDataSetToExcel(this, grid->model());
}

void TAdminLogFm::ToolButton3Click()
{
    const ModelDataSource rows(grid->model());
    previewReport(this, reportTemplate(), &rows, clock_.now());
}

} // namespace shelvar
