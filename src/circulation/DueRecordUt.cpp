/*
 * Shows the overdue loans in a list window, counting their rows and summing their prices, and
 * prints the list on request. The loans are read once, at construction, with the clock's date.
 */
#include "circulation/DueRecordUt.h"

#include "db/Clock.h"
#include "db/Db.h"
#include "report/ReportData.h"
#include "report/ReportOutput.h"
#include "widgets/DataGrid.h"
#include "widgets/DataGridFilterPopup.h"
#include "widgets/FormHelpers.h"

#include <QToolBar>
#include <QVBoxLayout>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in a function outside shelvar.
static void loadCirculationResources()
{
    // Registers the resources compiled into the circulation resource file.
    Q_INIT_RESOURCE(circulation);
}

namespace shelvar {

TDueRecordFm::TDueRecordFm(Db& db, const Clock& clock, QWidget* parent)
    : ListWindow(db, clock, "TDueRecordFm", QStringLiteral("逾期未还记录统计"), parent)
{
    loadCirculationResources();
    ToolButton1 = addPrintAction("ToolButton1", QStringLiteral("打印报表"));
    ToolButton2 = addExitAction("ToolButton2");

    grid->setColumns({{"id", "id", false, GridFormat::Integer}, {"读者编号", "读者编号"}, {"读者姓名", "读者姓名"},
                      {"条形码", "条形码"}, {"编号", "编号"}, {"名称", "名称"}, {"类别", "类别"},
                      {"价格", "价格", false, GridFormat::Money}, {"附件", "附件"}, {"借阅日期", "借阅日期"},
                      {"归还日期", "归还日期"}, {"应还日期", "应还日期"}, {"已还", "已还"},
                      {"借阅经手人", "借阅经手人"}, {"归还经手人", "归还经手人"},
                      {"租金", "租金", true, GridFormat::Money}, {"押金", "押金", true, GridFormat::Money},
                      {"物品状况", "物品状况", true}, {"赔偿金额", "赔偿金额", true, GridFormat::Money},
                      {"归还备注", "归还备注", true}, {"cardId", "cardId", true}, {"物品级别", "物品级别", true},
                      {"罚金", "罚金", true, GridFormat::Money}, {"实际租期", "实际租期", true},
                      {"实际租金", "实际租金", true, GridFormat::Money}});
    grid->setKeyField(QStringLiteral("id"));
    // The footer shows the number of overdue loans and the total of their prices in money format.
    grid->setSummaries({{QStringLiteral("id"), GridSummary::Kind::Count},
                        {QStringLiteral("价格"), GridSummary::Kind::Sum, GridFormat::Money}});
    // Loans due today count as overdue.
    showQuery(overdueSql(), overdueParams(clock.today()));
    resize(1000, 560);
}

void TDueRecordFm::ToolButton1Click()
{
    // Prints the list as it is loaded in the grid.
    printList();
}

} // namespace shelvar
