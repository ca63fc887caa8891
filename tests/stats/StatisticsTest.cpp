/*
 * Tests the statistics windows and the borrowing-chart data against a fresh test database and a
 * fixed clock. Each test seeds books, periodicals, readers and loans through the Library helper,
 * then opens a window and drives its pickers, combo box, radio button and buttons. It reads back
 * the shown figures, grid cells formatted as displayed, messages collected by ScriptedPrompt, and
 * text extracted from a PDF rendered through the window's report template. Several expectations
 * depend on TestDb::onPostgres(): there the charts keep only a rounded-up 12 percent of rows, and
 * the shown SQL quotes dates with ' instead of #.
 */
#include "db/Money.h"
#include "report/ReportData.h"
#include "report/ReportOutput.h"
#include "report/ReportRenderer.h"
#include "report/ReportTemplate.h"
#include "stats/AdminLuRuStatUt.h"
#include "stats/BkRegUt.h"
#include "stats/BorrowChartUt.h"
#include "stats/DataCheckUt.h"
#include "stats/SortSearchUt.h"
#include "stats/Statistics.h"
#include "stats/StatsResources.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDb.h"
#include "widgets/DataGrid.h"

#include <QBarSet>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedBarSeries>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::TestDb;
using shelvar::test::testNow;

namespace {

// Fixture made once per test: a fresh TestDb and a FixedClock at testNow(), so the windows' today
// and the test's today agree. Money is stored in units where 10000 is 1, so 250000 shows as 25 and
// 15000 as 1.5.
struct Library {
    TestDb t;
    FixedClock clock{testNow()};
    QDate today = testNow().date();
    Db& db() { return t.db(); }

    // Inserts one item into the named table. It reuses no as 条形码, names the item 书+no and stores
    // it in 一库 with the given copies, price, entry time, operator and lend count. Books also get
    // 一级分类 copied from 分类 by a follow-up update.
    void item(const char* table, const QString& no, const QString& cls, int copies, qint64 priceUnits,
              const QDateTime& entered, const QString& by = QStringLiteral("甲"), int lent = 0)
    {
        db().execute(QStringLiteral("insert into %1(编号, 条形码, 名称, 分类, 存放位置, 数量, 价格, 入库时间, 登记人, 借出次数) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                         .arg(QString::fromUtf8(table)),
                     {no, no, QStringLiteral("书") + no, cls, QStringLiteral("一库"), copies,
                      QVariant::fromValue(Money::fromUnits(priceUnits)), entered, by, lent});
        if (QString::fromUtf8(table) == QStringLiteral("图书"))
            db().execute(QStringLiteral("update 图书 set 一级分类 = 分类 where 编号 = ?"), {no});
    }
    // Registers reader no under the name 读者+no, with a registration time and a lifetime lend
    // count.
    void reader(const QString& no, const QDateTime& registered, int lent = 0)
    {
        db().execute(QStringLiteral("insert into 读者库(读者编号, 读者姓名, 登记日期, 累计借阅次数) values (?, ?, ?, ?)"),
                     {no, QStringLiteral("读者") + no, registered, lent});
    }
    // Every loan is reader R1 borrowing book B1. A null returned marks the loan 否 (still out), any
    // return time marks it 是, and rentUnits is the rent actually charged.
    void loan(const QDateTime& lent, const QVariant& returned, qint64 rentUnits = 0)
    {
        db().execute(QStringLiteral("insert into 借出记录(读者编号, 编号, 名称, 借阅日期, 归还日期, 已还, 实际租金) "
                                    "values (?, ?, ?, ?, ?, ?, ?)"),
                     {QStringLiteral("R1"), QStringLiteral("B1"), QStringLiteral("书B1"), lent, returned,
                      returned.isNull() ? QStringLiteral("否") : QStringLiteral("是"),
                      QVariant::fromValue(Money::fromUnits(rentUnits))});
    }
};

// Raw model values of one field, row by row, as strings. Unlike shown(), this skips the column's
// display formatting.
QStringList column(const DataGrid* grid, const char* field)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->value(r, QString::fromUtf8(field)).toString();
    return out;
}

// The text the grid shows in a cell, formatted as its column says.
QString shown(const DataGrid* grid, int row, const char* field)
{
    // Looks the column up by its header text and reads its display data, so money comes out
    // formatted (95, not units). A missing column yields a marker string, so the comparison fails
    // with a readable value.
    const QAbstractItemModel* m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(field))
            return m->data(m->index(row, c)).toString();
    return QStringLiteral("<no column %1>").arg(QString::fromUtf8(field));
}

QString renderedText(const QString& templatePath, const DataGrid* grid)
{
    // Renders the grid's current rows through the template into a PDF in a scratch directory that
    // is removed on return. The fixed printed-at time keeps the output repeatable, and a failed
    // export returns an empty string that callers check.
    const ModelDataSource rows(grid->model());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    ReportRenderer renderer(ReportTemplate::load(templatePath));
    renderer.setPrintedAt(testNow());
    if (!exportReportPdf(renderer.render(&rows), pdf))
        return {};
    // The PDF's font maps some characters to their radical forms (⼈ for 人).
    return test::pdfText(pdf).normalized(QString::NormalizationForm_KC);
}

} // namespace

TEST(Inventory, EmptyDatabaseShowsZeroEverywhere)
{
    Library lib;
    TDataCheckFm w(lib.db(), lib.clock);
    w.show();
    // With no rows, every one of the 13 figures must read 0, the money figure 租金收入 included.
    for (const char* caption : {"图书总数:", "期刊总数:", "读者总数:", "总未还数量:", "历史借出总数:", "当前在库图书数量:",
                                "当前在库期刊数量:", "图书入库数:", "期刊入库数:", "读者登记数:", "租金收入:", "借出次数:",
                                "归还次数:"})
        EXPECT_EQ(w.figure(QString::fromUtf8(caption)), QStringLiteral("0")) << caption;
}

TEST(Inventory, TotalsAndTheDefaultRangeOfTodayToTomorrow)
{
    Library lib;
    const QDateTime now = testNow();
    // Midnight at the start of tomorrow is the default end bound. Rows at exactly that instant
    // count; later ones do not.
    const QDateTime tomorrowMidnight(lib.today.addDays(1), QTime(0, 0));
    lib.item("图书", "B1", "文学", 3, 250000, now);
    lib.item("图书", "B2", "文学", 2, 100000, now.addDays(-40));
    lib.item("图书", "B3", "历史", 0, 100000, tomorrowMidnight);           // the end's midnight is inside
    lib.item("期刊", "Q1", "期刊类", 4, 50000, now.addDays(1));            // tomorrow after midnight is not
    lib.reader(QStringLiteral("R1"), now);
    lib.reader(QStringLiteral("R2"), now.addYears(-1));
    lib.loan(now, QVariant());                                             // lent today, open
    lib.loan(now.addDays(-20), now, 15000);                                // returned today, 1.5 rent
    lib.loan(now.addDays(-30), now.addDays(-10), 90000);                   // returned before the range

    TDataCheckFm w(lib.db(), lib.clock);
    w.show();
    EXPECT_EQ(w.Dt1->date(), lib.today);
    EXPECT_EQ(w.Dt2->date(), lib.today.addDays(1));
    // Totals count rows over all time: 3 books, 1 periodical, 2 readers, 1 open loan and 3 loans.
    // In-stock figures sum 数量: 3+2+0 = 5 books and 4 periodicals. Within today to tomorrow, B1 and
    // B3 entered, R1 registered, one loan was lent and one returned, the latter with 15000 units =
    // 1.5 rent.
    const std::pair<const char*, const char*> expected[] = {
        {"图书总数:", "3"},   {"期刊总数:", "1"},     {"读者总数:", "2"},   {"总未还数量:", "1"},
        {"历史借出总数:", "3"}, {"当前在库图书数量:", "5"}, {"当前在库期刊数量:", "4"},
        {"图书入库数:", "2"}, {"期刊入库数:", "0"},   {"读者登记数:", "1"}, {"租金收入:", "1.5"},
        {"借出次数:", "1"},   {"归还次数:", "1"}};
    for (const auto& [caption, value] : expected)
        EXPECT_EQ(w.figure(QString::fromUtf8(caption)), QString::fromUtf8(value)) << caption;

    // 查询 over a wider range counts the older rows too; the totals stay.
    w.Dt1->setDate(lib.today.addDays(-60));
    w.Dt2->setDate(lib.today.addDays(2));
    w.Button1->click();
    // From 60 days back to 2 days ahead, all three loans were lent and two returned, for 1.5 + 9 =
    // 10.5 rent, and Q1 now falls in. 图书总数 ignores the range.
    EXPECT_EQ(w.figure(QStringLiteral("借出次数:")), QStringLiteral("3"));
    EXPECT_EQ(w.figure(QStringLiteral("归还次数:")), QStringLiteral("2"));
    EXPECT_EQ(w.figure(QStringLiteral("租金收入:")), QStringLiteral("10.5"));
    EXPECT_EQ(w.figure(QStringLiteral("期刊入库数:")), QStringLiteral("1"));
    EXPECT_EQ(w.figure(QStringLiteral("图书总数:")), QStringLiteral("3"));

    // 打印 prints one page carrying the window's picture.
    const PreparedReport image = w.windowImage();
    ASSERT_EQ(image.pageCount(), 1);
    ASSERT_EQ(image.pages[0].items.size(), 1);
    EXPECT_EQ(image.pages[0].items[0].kind, PageItem::Kind::Picture);
    EXPECT_FALSE(image.pages[0].items[0].image.isNull());
}

TEST(ClassStatistics, PerTableQuantityAndValueAndOnlyTheItemTables)
{
    Library lib;
    // Amounts are copies times price: 文学 is 3×25 + 2×10 = 95 over 5 copies and 历史 is 1×10. The
    // periodical 科技 is 4×5 = 20.
    lib.item("图书", "B1", "文学", 3, 250000, testNow());
    lib.item("图书", "B2", "文学", 2, 100000, testNow());
    lib.item("图书", "B3", "历史", 1, 100000, testNow());
    lib.item("期刊", "Q1", "科技", 4, 50000, testNow());
    test::ScriptedPrompt prompt;
    TSortSearchFM w(lib.db(), lib.clock);
    // Shown with the book statistic.
    auto byClass = [&w] {
        QMap<QString, QString> m;
        for (int r = 0; r < w.DBGrid1->rowCount(); ++r)
            m.insert(w.DBGrid1->value(r, QStringLiteral("分类")).toString(),
                     shown(w.DBGrid1, r, "数量") + QLatin1Char('/') +
                         shown(w.DBGrid1, r, "金额"));
        return m;
    };
    EXPECT_EQ(byClass(), (QMap<QString, QString>{{"文学", "5/95"}, {"历史", "1/10"}}));

    // Choosing 期刊 and clicking recomputes from the periodical table alone.
    w.ComboBox1->setCurrentText(QStringLiteral("期刊"));
    w.Button1->click();
    EXPECT_EQ(byClass(), (QMap<QString, QString>{{"科技", "4/20"}}));

    // Anything but the two item tables is refused and the shown statistic stays.
    for (const char* typed : {"读者库", "图书 group by 分类; delete from 图书 --", "'图书'", ""}) {
        // Each typed range must give exactly one warning, whether it is another table, a statement
        // carrying a delete, a quoted name or an empty string. The count of 图书 after the loop
        // shows the delete never ran.
        prompt.messages.clear();
        w.ComboBox1->setCurrentText(QString::fromUtf8(typed));
        w.Button1->click();
        ASSERT_EQ(prompt.messages.size(), 1) << typed << qPrintable(prompt.messages.join(QLatin1Char('|')));
        EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("统计范围只能是"))) << typed;
        EXPECT_EQ(byClass(), (QMap<QString, QString>{{"科技", "4/20"}})) << typed;
    }
    EXPECT_EQ(lib.db().scalar(QStringLiteral("select count(*) from 图书")).toInt(), 3);

    // The PDF is rendered from what the grid shows last, the periodical statistic, hence 科技 and
    // 20.
    const QString pdf = renderedText(TSortSearchFM::reportTemplate(), w.DBGrid1);
    ASSERT_FALSE(pdf.isEmpty());
    for (const char* piece : {"分类", "数量", "金额", "科技", "20"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(piece))) << piece << "\n" << qPrintable(pdf);
}

TEST(StockInRegister, RangeBoundsKindsAndReversedRange)
{
    Library lib;
    const QDate day(2024, 5, 6);
    // B1 enters at the day's midnight, B2 at 9:00 the same day and B3 at the next midnight. Q1 is
    // a periodical entered at the first midnight.
    lib.item("图书", "B1", "文学", 2, 100000, QDateTime(day, QTime(0, 0)));
    lib.item("图书", "B2", "文学", 3, 150000, QDateTime(day, QTime(9, 0)));
    lib.item("图书", "B3", "文学", 1, 100000, QDateTime(day.addDays(1), QTime(0, 0)));
    lib.item("期刊", "Q1", "科技", 4, 50000, QDateTime(day, QTime(0, 0)));
    test::ScriptedPrompt prompt;
    TBkRegFm w(lib.db(), lib.clock);
    // Before any search the start picker holds a fixed date and the grid is empty.
    EXPECT_EQ(w.DateTimePicker1->date(), QDate(2008, 3, 10));
    EXPECT_EQ(w.dxDBGrid1->rowCount(), 0);

    // Both ends on one day: only what was entered at that midnight.
    w.DateTimePicker1->setDate(day);
    w.DateTimePicker2->setDate(day);
    // With both pickers on one day only B1 at 00:00 matches: the end bound is that day's midnight,
    // not its end, so B2 at 9:00 is out.
    w.Button1->click();
    EXPECT_EQ(column(w.dxDBGrid1, "编号"), QStringList{"B1"});

    w.DateTimePicker2->setDate(day.addDays(1));
    w.Button1->click();
    QStringList nos = column(w.dxDBGrid1, "编号");
    nos.sort();
    EXPECT_EQ(nos, (QStringList{"B1", "B2", "B3"}));
    // Summaries count 编号 and sum raw columns: 2+3+1 = 6 copies and 10+15+10 = 35 in price, with no
    // multiplying by copies.
    EXPECT_EQ(w.dxDBGrid1->summaryText(QStringLiteral("编号")), QStringLiteral("3"));
    EXPECT_EQ(w.dxDBGrid1->summaryText(QStringLiteral("数量")), QStringLiteral("6"));
    EXPECT_EQ(w.dxDBGrid1->summaryText(QStringLiteral("价格")), QStringLiteral("35"));
    EXPECT_TRUE(prompt.messages.isEmpty()) << qPrintable(prompt.messages.join(QLatin1Char('|')));

    const QString books = renderedText(w.printTemplate(), w.dxDBGrid1);
    for (const char* piece : {"图书编号", "书名", "类别", "书B2", "文学"})
        EXPECT_TRUE(books.contains(QString::fromUtf8(piece))) << piece << "\n" << qPrintable(books);

    // The periodicals: the group takes the chosen caption, the report its own template.
    w.RadioButton2->setChecked(true);
    EXPECT_EQ(w.GroupBox1->title(), QStringLiteral("期刊"));
    EXPECT_EQ(w.printTemplate(), TBkRegFm::periodicalsTemplate());
    w.Button1->click();
    EXPECT_EQ(column(w.dxDBGrid1, "编号"), QStringList{"Q1"});

    // A reversed range is told and lists nothing.
    w.DateTimePicker1->setDate(day.addDays(1));
    w.DateTimePicker2->setDate(day);
    w.Button1->click();
    // This is the only message so far, since the list was checked empty above.
    EXPECT_EQ(prompt.messages, QStringList{"时间前后逻辑错误!"});
    EXPECT_EQ(w.dxDBGrid1->rowCount(), 0);
}

TEST(OperatorEntries, StatementShownBeforeTheCountsPerOperator)
{
    Library lib;
    const QDate day(2024, 5, 6);
    lib.item("图书", "B1", "文学", 2, 100000, QDateTime(day, QTime(0, 0)), QStringLiteral("甲"));
    lib.item("图书", "B2", "文学", 1, 155000, QDateTime(day, QTime(0, 0)), QStringLiteral("甲"));
    lib.item("图书", "B3", "文学", 1, 100000, QDateTime(day, QTime(0, 0)), QStringLiteral("乙"));
    lib.item("期刊", "Q1", "科技", 1, 100000, QDateTime(day, QTime(0, 0)), QStringLiteral("丙"));
    test::ScriptedPrompt prompt;
    TAdminLuRuStatFm w(lib.db(), lib.clock);
    w.DateTimePicker1->setDate(day);
    w.DateTimePicker2->setDate(day.addDays(1));
    w.Button1->click();
    ASSERT_EQ(prompt.messages.size(), 1);
    // The shown SQL quotes dates with # on the embedded database and ' on Postgres, with the
    // pickers' days 2024-05-06 and 2024-05-07 as bounds.
    const QString delim = TestDb::onPostgres() ? QStringLiteral("'") : QStringLiteral("#");
    EXPECT_EQ(prompt.messages[0],
              QStringLiteral("SELECT 登记人, count(编号) AS 记录数, sum(价格) AS 总价格 FROM 图书 where 入库时间>=") + delim +
                  QStringLiteral("2024-05-06") + delim + QStringLiteral(" and 入库时间<=") + delim +
                  QStringLiteral("2024-05-07") + delim + QStringLiteral(" GROUP BY 登记人"))
        << qPrintable(prompt.messages[0]);
    // 甲 has B1 at 10 and B2 at 15.5, for 25.5 over two records. sum(价格) ignores B1's two copies.
    QMap<QString, QString> byOperator;
    for (int r = 0; r < w.dxDBGrid1->rowCount(); ++r)
        byOperator.insert(w.dxDBGrid1->value(r, QStringLiteral("登记人")).toString(),
                          shown(w.dxDBGrid1, r, "记录数") + QLatin1Char('/') +
                              shown(w.dxDBGrid1, r, "总价格"));
    // Books only: the periodical's operator is not counted.
    EXPECT_EQ(byOperator, (QMap<QString, QString>{{"甲", "2/25.5"}, {"乙", "1/10"}}));

    const QString pdf = renderedText(TAdminLuRuStatFm::reportTemplate(), w.dxDBGrid1);
    for (const char* piece : {"登记人", "记录数", "总价格", "甲", "25.5"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(piece))) << piece << "\n" << qPrintable(pdf);
}

TEST(BorrowingCharts, TwelveBarsEmbeddedTwelvePercentOnTheServer)
{
    Library lib;
    // Makes 200 books, B001 to B200 via zero-padding to three digits, with book i lent i times.
    // The most lent is therefore 书B200.
    for (int i = 1; i <= 200; ++i)
        lib.item("图书", QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("文学"), 1, 0, testNow(),
                 QStringLiteral("甲"), i);
    TBkChartFm w(lib.db());
    w.show();
    // The embedded database keeps 12 bars. On Postgres the server keeps 12 percent of 200 rows,
    // which is 24.
    const int expected = TestDb::onPostgres() ? 24 : 12;
    ASSERT_EQ(w.bars().size(), expected);
    EXPECT_EQ(w.Series1->count(), expected);
    for (int i = 0; i < expected; ++i)
        EXPECT_EQ(w.bars()[i].value, 200 - i);
    EXPECT_EQ(w.bars()[0].label, QStringLiteral("书B200"));
    // Series1->count() counts bar sets, so each bar is its own set. The first is red and the
    // second a different colour.
    EXPECT_EQ(w.Series1->barSets()[0]->color(), QColor(Qt::red));
    EXPECT_NE(w.Series1->barSets()[1]->color(), w.Series1->barSets()[0]->color());
    EXPECT_FALSE(w.EmptyLabel->isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("图书统计"));
}

TEST(BorrowingCharts, FewRowsEmptyTablesAndNeverLentCounters)
{
    Library lib;
    // Readers: three, never lent (a null counter counts as 0).
    lib.reader(QStringLiteral("R1"), testNow(), 0);
    lib.reader(QStringLiteral("R2"), testNow(), 5);
    lib.db().execute(QStringLiteral("insert into 读者库(读者编号, 读者姓名) values ('R3', '读者R3')"));
    TRdChartFm readers(lib.db());
    readers.show();
    // Postgres keeps 12 percent of 3 readers rounded up, one bar; the embedded database shows all
    // three, the null counter as 0. Either way 读者R2 with 5 leads.
    ASSERT_EQ(readers.bars().size(), TestDb::onPostgres() ? 1 : 3);
    EXPECT_EQ(readers.bars()[0].label, QStringLiteral("读者R2"));
    EXPECT_EQ(readers.bars()[0].value, 5);

    // No periodicals at all: an empty chart that says so.
    TQkChartFm periodicals(lib.db());
    periodicals.show();
    EXPECT_TRUE(periodicals.bars().isEmpty());
    EXPECT_EQ(periodicals.Series1->count(), 0);
    EXPECT_TRUE(periodicals.EmptyLabel->isVisible());

    // Two books of one title stay two bars.
    lib.item("图书", "B1", "文学", 1, 0, testNow(), QStringLiteral("甲"), 2);
    lib.item("图书", "B2", "文学", 1, 0, testNow(), QStringLiteral("甲"), 1);
    lib.db().execute(QStringLiteral("update 图书 set 名称 = '同名'"));
    TBkChartFm books(lib.db());
    books.show();
    // The two rows share 名称 but stay separate bars. Postgres keeps 12 percent of 2 rounded up,
    // which is one.
    EXPECT_EQ(books.Series1->count(), TestDb::onPostgres() ? 1 : 2);
}

TEST(BorrowingCharts, EqualCountsInKeyOrderAndTheServersShareCutInsideThem)
{
    Library lib;
    // 20 books: the server's share is 3 (12 percent rounded up), which falls
    // inside the four books lent 7 times; equal counts go in key order, byte
    // by byte (upper case before lower), and a counter never set counts 0.
    const std::pair<const char*, int> lent[] = {{"B03", 7}, {"b01", 7}, {"B10", 7}, {"B05", 9}, {"B01", 7}};
    for (const auto& [no, times] : lent)
        lib.item("图书", QString::fromUtf8(no), QStringLiteral("文学"), 1, 0, testNow(), QStringLiteral("甲"), times);
    // B20 to B34 add 15 never-lent books, for 20 in all. B21's counter is then set to null.
    for (int i = 20; i < 35; ++i)
        lib.item("图书", QStringLiteral("B%1").arg(i), QStringLiteral("文学"), 1, 0, testNow());
    lib.db().exec(QStringLiteral("update 图书 set 借出次数 = null where 编号 = 'B21'"));

    QStringList shown;
    for (const ChartBar& bar : Statistics::chartBars(lib.db(), BorrowChartKind::books()))
        shown << QStringLiteral("%1:%2").arg(bar.label).arg(bar.value);
    // The 9 comes first, then the four 7s by the bytes of 编号 (B01 < B03 < B10 < b01), then the
    // zeros in key order from B20. Postgres keeps only the first 3, cutting inside the 7s.
    const QStringList order{"书B05:9", "书B01:7", "书B03:7", "书B10:7", "书b01:7", "书B20:0",
                            "书B21:0", "书B22:0", "书B23:0", "书B24:0", "书B25:0", "书B26:0"};
    EXPECT_EQ(shown, TestDb::onPostgres() ? order.mid(0, 3) : order);
}
