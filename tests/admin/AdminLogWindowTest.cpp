/*
 * Tests the administrator log window against a test database. The grid lists the written rows, and
 * toolbar actions delete one row or all rows after a scripted Yes/No. Other actions export the
 * listed rows to a sheet and open a report preview, whose PDF text is then checked. ScriptedPrompt
 * records every message text and hands out the queued answers in order.
 */
#include "admin/AdminLogUt.h"
#include "db/AdminLog.h"
#include "report/ReportData.h"
#include "report/ReportOutput.h"
#include "report/ReportRenderer.h"
#include "report/ReportTemplate.h"
#include "spreadsheet/ExcelExport.h"
#include "spreadsheet/WorkbookReader.h"
#include "support/ScriptedPrompt.h"
#include "support/ExportedSheet.h"
#include "support/PdfText.h"
#include "support/TestDb.h"
#include "widgets/DataGrid.h"
#include "widgets/DataGridFilterPopup.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::ScriptedPrompt;
using shelvar::test::TestDb;

namespace {

// Writes n stock-change entries by the same administrator, one second apart from the test time,
// with barcodes BC0 to BC(n-1), so each row's 说明 is distinct and can be located.
void writeLog(Db& db, int n)
{
    for (int i = 0; i < n; ++i)
        adminlog::write(db, adminlog::kModifyStock, test::testNow().addSecs(i), QStringLiteral("张三"),
                        adminlog::modifyStockDetails(QStringLiteral("BC%1").arg(i)));
}

} // namespace

TEST(AdminLogWindow, DeletesAfterAskingAndShowsNothingAfterDeletingAll)
{
    FixedClock clock(test::testNow());
    TestDb t;
    writeLog(t.db(), 3);
    ScriptedPrompt prompt;
    {
        TAdminLogFm w(t.db(), clock);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("管理员日志"));
        EXPECT_EQ(w.grid->rowCount(), 3);
        EXPECT_EQ(w.grid->summaryText(QStringLiteral("id")), QStringLiteral("3"));
        ASSERT_TRUE(w.grid->locate(QStringLiteral("说明"), QStringLiteral("条形码:BC1")));
        // Two queued answers. The first trigger gets No and must leave three rows; the second gets
        // Yes and deletes the row located above, the one for BC1.
        prompt.answers << false << true;
        w.ToolButton1->trigger(); // No
        EXPECT_EQ(w.grid->rowCount(), 3);
        w.ToolButton1->trigger(); // Yes
        EXPECT_EQ(prompt.messages, (QStringList{QStringLiteral("您是否要删除"), QStringLiteral("您是否要删除")}));
        EXPECT_EQ(w.grid->rowCount(), 2);
        EXPECT_EQ(t.db().scalar(QStringLiteral("select count(*) from 管理员日志 where 说明 = ?"), {QStringLiteral("条形码:BC1")}).toInt(), 0);

        prompt.answers << true;
        w.ToolButton6->trigger();
        EXPECT_EQ(prompt.messages.mid(2), (QStringList{QStringLiteral("您是否要全部删除"), QStringLiteral("删除完毕!")}));
        EXPECT_EQ(w.grid->rowCount(), 0);
        // The grid is not refilled after delete-all, so a row written now shows only in a newly
        // opened window (one row below).
        writeLog(t.db(), 1); // written meanwhile by another window
        EXPECT_EQ(w.grid->rowCount(), 0);
    }
    TAdminLogFm reopened(t.db(), clock);
    EXPECT_EQ(reopened.grid->rowCount(), 1);
}

TEST(AdminLogWindow, ExportsAndPrintsTheListedRecords)
{
    // A clock away from the records' date lets the PDF check tell the report's print date and time
    // (2027-01-02 08:07:06) apart from the records' own timestamps.
    FixedClock clock(QDateTime(QDate(2027, 1, 2), QTime(8, 7, 6))); // not the records' date
    TestDb t;
    writeLog(t.db(), 2);
    adminlog::write(t.db(), adminlog::kDeleteLoan, test::testNow(), QStringLiteral("李四"),
                    adminlog::deleteLoanDetails(QStringLiteral("R1"), QStringLiteral("王五"), QStringLiteral("红楼梦")));
    TAdminLogFm w(t.db(), clock);
    w.grid->sortBy(QStringLiteral("说明"), Qt::DescendingOrder);

    // The sheet has four rows: a header and three records. Sorting by 说明 descending puts the
    // loan-delete record first, so data row 1 holds its details.
    const auto exported = test::sheetOpenedBy(w.ToolButton2);
    ASSERT_TRUE(exported);
    const SheetData& sheet = *exported;
    ASSERT_EQ(sheet.rowCount(), 4);
    EXPECT_EQ(cellText(sheet.cell(0, 1)), QStringLiteral("事件"));
    EXPECT_EQ(cellText(sheet.cell(1, 4)), QStringLiteral("读者编号：[R1],姓名:[王五],名称:[红楼梦]")); // in the shown order

    // The log report over the same rows: the date of the window's clock, column titles, every record.
    w.ToolButton3->trigger();
    // trigger returns no window, so the preview is found among the visible top-level widgets.
    ReportPreview* preview = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<ReportPreview*>(top); p && p->isVisible())
            preview = p;
    ASSERT_NE(preview, nullptr);
    const PreparedReport report = preview->report();
    preview->close();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("log.pdf"));
    ASSERT_TRUE(exportReportPdf(report, pdf));
    const QString out = test::pdfText(pdf, true);
    // An empty result means pdftotext could not be run, not that the report is blank.
    ASSERT_FALSE(out.isEmpty()) << "pdftotext is installed by scripts/install-deps.sh";
    for (const char* piece : {"事件", "管理员", "说明", "修改库存", "删借出记录", "条形码:BC0", "条形码:BC1", "2026-03-14 09:30:00", "2027-01-02", "08:07:06"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(piece))) << piece << "\n" << qPrintable(out);
    // The loan-delete entry comes before BC1 because the report follows the grid's descending
    // sort, not the order of insertion.
    EXPECT_LT(out.indexOf(QStringLiteral("删借出记录")), out.indexOf(QStringLiteral("条形码:BC1"))); // the grid's order
}
