/*
 * End-to-end tests that export rendered reports to PDF and read the text back with the external
 * pdftotext tool. They check that a long book list keeps its headers, page numbers and per-page
 * sums on every page. They also check that a report fed by a database query prints its rows in
 * order, and that exporting to an unwritable path returns false.
 */
#include "ReportTestKit.h"

#include "report/ReportData.h"
#include "report/ReportOutput.h"
#include "report/ReportRenderer.h"
#include "support/TestDb.h"

#include <QFile>
#include <QTemporaryDir>

using namespace shelvar;
using namespace shelvar::test;

namespace {

// Text of each page of a PDF, as pdftotext reads it, every run of blanks and
// line breaks made one blank (extraction does not keep exact spacing).
QStringList pdfPages(const QString& pdf)
{
    // pdftotext with "-" writes to standard output and ends each page with a form feed. Splitting
    // on it gives one string per page plus an empty tail.
    QStringList pages = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                            .split(u'\f');
    // The trailing form feed leaves an empty last element; it is dropped so the list size equals
    // the page count.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString& page : pages)
        page = page.simplified();
    return pages;
}

} // namespace

TEST(ReportPdf, ListOverManyRowsPrintsEveryRowHeadersOnEveryPageAndSums)
{
    TableDataSource data({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("价格")});
    int totalCount = 0;
    for (int i = 1; i <= 250; ++i) {
        // Codes are zero-padded to five digits, so every code has the same length. A count of one
        // then means the row appears exactly once, since no code can contain another.
        data.addRow({QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("红楼梦第%1卷").arg(i), 2, 12.5});
        totalCount += 2;
    }
    ReportRenderer renderer(bookListTemplate());
    renderer.setPrintedAt(testNow());
    const PreparedReport report = renderer.render(&data);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    ASSERT_TRUE(exportReportPdf(report, pdf));
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), report.pageCount());
    // With 41 rows a page, 250 rows need six full pages plus 250 - 246 = 4 rows, which is seven
    // pages.
    ASSERT_EQ(pages.size(), 7);  // 41 rows a page

    int row = 1;
    for (int p = 0; p < pages.size(); ++p) {
        const QString& text = pages.at(p);
        EXPECT_TRUE(text.contains(QStringLiteral("打印时间 2026-03-14 09:30:00"))) << "page " << p + 1;
        EXPECT_TRUE(text.contains(QStringLiteral("图书编号"))) << "page " << p + 1;
        EXPECT_TRUE(text.contains(QStringLiteral("- %1/7 -").arg(p + 1))) << text.right(300).toStdString();
        // Six full pages of 41, and 4 rows on the last. Each row has quantity 2, so the page sum
        // is 82 or 8.
        const int rows = p < 6 ? 41 : 250 - 6 * 41;
        EXPECT_TRUE(text.contains(QStringLiteral("数量合计: %1").arg(rows * 2))) << "page " << p + 1;
        // Every row on its page, in order, and none repeated.
        for (int end = row + rows; row < end; ++row) {
            const QString line = QStringLiteral("B%1").arg(row, 5, 10, QLatin1Char('0'));
            EXPECT_EQ(text.count(line), 1) << line.toStdString() << " on page " << p + 1;
            EXPECT_TRUE(text.contains(QStringLiteral("红楼梦第%1卷").arg(row)));
        }
    }
    // simplified() has collapsed the template's double space. 250 rows at 12.5 give a price total
    // of 3125, printed without decimals.
    EXPECT_TRUE(pages.last().contains(QStringLiteral("共 250 本 价格合计: 3125")));
    // Only checks that the loop added up its quantities as intended.
    EXPECT_EQ(totalCount, 500);
}

TEST(ReportPdf, LogReportFromTheDatabase)
{
    TestDb tdb;
    for (int i = 1; i <= 3; ++i)
        tdb.db().execute(QStringLiteral("insert into 管理员日志(事件,日期,管理员,说明) values(?,?,?,?)"),
                         {QStringLiteral("修改库存"), QDateTime(QDate(2026, 3, i), QTime(8, 0)), QStringLiteral("张三"),
                          QStringLiteral("条形码:978%1").arg(i)});
    ReportTemplate t;
    t.addBand(BandKind::PageHeader, 8).objects = {textObject({0, 0, 190, 8}, QStringLiteral("[DATE] [TIME]"))};
    t.addBand(BandKind::ColumnHeader, 8).objects = {textObject({0, 0, 30, 8}, QStringLiteral("事件")),
                                                    textObject({30, 0, 50, 8}, QStringLiteral("日期")),
                                                    textObject({80, 0, 30, 8}, QStringLiteral("管理员")),
                                                    textObject({110, 0, 80, 8}, QStringLiteral("说明"))};
    t.addBand(BandKind::Data, 6).objects = {textObject({0, 0, 30, 6}, QStringLiteral("[事件]")),
                                            textObject({30, 0, 50, 6}, QStringLiteral("[日期]")),
                                            textObject({80, 0, 30, 6}, QStringLiteral("[管理员]")),
                                            textObject({110, 0, 80, 6}, QStringLiteral("[说明]"))};
    // The rows come from a real query over the test database, ordered by id so the insertion order
    // is the print order.
    const RecordDataSource rows = RecordDataSource::fromQuery(tdb.db(), QStringLiteral("select * from 管理员日志 order by id"));
    ReportRenderer renderer(t);
    renderer.setPrintedAt(testNow());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("log.pdf"));
    ASSERT_TRUE(exportReportPdf(renderer.render(&rows), pdf));
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    const QString text = pages.first();
    EXPECT_TRUE(text.contains(QStringLiteral("2026-03-14 09:30:00")));
    for (int i = 1; i <= 3; ++i) {
        // Times other than midnight are printed with the time part, unlike the date-only output
        // for a midnight value.
        EXPECT_TRUE(text.contains(QStringLiteral("2026-03-0%1 08:00:00").arg(i))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("条形码:978%1").arg(i)));
    }
    // The first row's text must come before the third's, confirming that the query order is kept
    // on the page.
    EXPECT_LT(text.indexOf(QStringLiteral("条形码:9781")), text.indexOf(QStringLiteral("条形码:9783")));
}

TEST(ReportPdf, UnwritablePathFails)
{
    // One empty A4 page is enough; the target directory does not exist, so the export has to
    // report false.
    EXPECT_FALSE(exportReportPdf(PreparedReport{{ReportPage{{210, 297}, {}}}}, QStringLiteral("/nonexistent/dir/x.pdf")));
}
