/*
 * Checks the overdue-loan window end to end on a fixed clock. It seeds 借出记录 rows, opens
 * TDueRecordFm, and reads back the grid's rows and footer sums. It then renders the window's own
 * report template over the grid's model and reads the PDF text back. Because ModelDataSource wraps
 * the grid's model, the PDF must list exactly the rows the window kept.
 */
#include "circulation/DueRecordUt.h"
#include "db/Clock.h"
#include "db/Money.h"
#include "report/ReportData.h"
#include "report/ReportOutput.h"
#include "report/ReportRenderer.h"
#include "report/ReportTemplate.h"
#include "support/TestDb.h"
#include "support/PdfText.h"
#include "widgets/DataGrid.h"
#include "widgets/DataGridFilterPopup.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::TestDb;

TEST(OverdueList, ListsOpenLoansDueTodayOrEarlier)
{
    TestDb t;
    FixedClock clock(test::testNow());
    const QDate today = clock.today();
    struct Loan { const char* reader; int dueInDays; const char* returned; int price; };
    // Borrow dates fall 30 days before each due date. Only R1 (due today), R2 (three days late)
    // and R5 (due today, moved to 18:00 below) qualify; R3 is due tomorrow and R4 is returned.
    const Loan loans[] = {{"R1", 0, "否", 100000}, {"R2", -3, "否", 25000}, {"R3", 1, "否", 10000}, {"R4", -3, "是", 10000},
                          {"R5", 0, "否", 10000}};
    for (const Loan& l : loans)
        t.db().execute(QStringLiteral("insert into 借出记录(读者编号, 读者姓名, 编号, 名称, 类别, 借阅日期, 应还日期, 已还, 价格) "
                                      "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {QString::fromLatin1(l.reader), QStringLiteral("读者") + QString::fromLatin1(l.reader), QStringLiteral("B1"),
                        QStringLiteral("红楼梦"), QStringLiteral("图书"), today.addDays(l.dueInDays - 30),
                        today.addDays(l.dueInDays), QString::fromUtf8(l.returned), QVariant::fromValue(Money::fromUnits(l.price))});
    // An imported due date with a time of day late today still counts as due today.
    t.db().execute(QStringLiteral("update 借出记录 set 应还日期 = ? where 读者编号 = ?"),
                   {QDateTime(today, QTime(18, 0)), QStringLiteral("R5")});
    TDueRecordFm w(t.db(), clock);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("逾期未还记录统计"));
    QStringList readers;
    for (int r = 0; r < w.grid->rowCount(); ++r)
        readers << w.grid->value(r, QStringLiteral("读者编号")).toString();
    readers.sort();
    EXPECT_EQ(readers, (QStringList{"R1", "R2", "R5"})); // due today counts; tomorrow and returned loans do not
    // The id column's summary counts the listed rows.
    EXPECT_EQ(w.grid->summaryText(QStringLiteral("id")), QStringLiteral("3"));
    // R1, R2 and R5 cost 100000 + 25000 + 10000 = 135000 units, which prints as 13.5.
    EXPECT_EQ(w.grid->summaryText(QStringLiteral("价格")), QStringLiteral("13.5"));

    const ModelDataSource rows(w.grid->model());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("overdue.pdf"));
    ReportRenderer renderer(ReportTemplate::load(TDueRecordFm::reportTemplate()));
    // A fixed print time keeps the rendered page independent of the real clock.
    renderer.setPrintedAt(test::testNow());
    ASSERT_TRUE(exportReportPdf(renderer.render(&rows), pdf));
    const QString out = test::pdfText(pdf);
    // Empty text means the PDF could not be read at all, since the report always carries its
    // headings.
    ASSERT_FALSE(out.isEmpty()) << "pdftotext is installed by scripts/install-deps.sh";
    for (const char* piece : {"顺序号", "读者编号", "借阅", "读者R1", "读者R2", "红楼梦"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(piece))) << piece << "\n" << qPrintable(out);
    // R3's loan is not due yet, so its reader must not reach the report.
    EXPECT_FALSE(out.contains(QStringLiteral("读者R3")));
}
