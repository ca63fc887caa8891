/*
 * Unit tests for the report renderer, the value-to-text formatting and the data sources. Most
 * tests render the shared book-list template over generated rows at a fixed print time. They then
 * inspect the prepared pages' items: how many fit on a page, band positions in millimetres, label
 * columns, placeholder expansion, running and page sums, and errors for unknown fields or a
 * missing print time. Data source tests cover a model that fetches lazily, a restricted model row,
 * and query results with and without rows.
 */
#include "ReportTestKit.h"

#include "db/Money.h"
#include "report/ReportData.h"
#include "report/ReportRenderer.h"
#include "support/TestDb.h"
#include "widgets/ModelRoles.h"

#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using namespace shelvar;
using namespace shelvar::test;
using ::testing::ElementsAre;

namespace {

// Row i has a four-digit code, quantity i % 3 + 1 (cycling 2, 3, 1) and price i * 0.5, so page and
// report sums can be recomputed here.
TableDataSource books(int count)
{
    TableDataSource data({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("价格")});
    for (int i = 1; i <= count; ++i)
        data.addRow({QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("书%1").arg(i), i % 3 + 1,
                     i * 0.5});
    return data;
}

// Fixes the print time, so [DATE] and [TIME] expand to a known text and rendering never needs the
// clock.
PreparedReport renderAt(const ReportTemplate& t, const ReportDataSource* data)
{
    ReportRenderer renderer(t);
    renderer.setPrintedAt(testNow());
    return renderer.render(data);
}

int countOf(const QStringList& texts, const QString& text)
{
    return int(texts.count(text));
}

// Rows of 6 mm between the headers (10 + 8) and the footer (8) of 277 mm.
constexpr int kRowsPerPage = (277 - 10 - 8 - 8) / 6;

} // namespace

TEST(ReportRenderer, BreaksPagesRepeatsHeadersAndSumsPerPage)
{
    const TableDataSource data = books(100);
    const PreparedReport report = renderAt(bookListTemplate(), &data);
    // 100 rows are 41 + 41 + 18, which is three pages.
    ASSERT_EQ(report.pageCount(), 3);

    int rowsSeen = 0;
    for (int p = 0; p < 3; ++p) {
        const QStringList texts = pageTexts(report.pages.at(p));
        EXPECT_EQ(countOf(texts, QStringLiteral("打印时间 2026-03-14 09:30:00")), 1) << "page " << p + 1;
        EXPECT_EQ(countOf(texts, QStringLiteral("图书编号")), 1) << "page " << p + 1;
        const int rows = p < 2 ? kRowsPerPage : 100 - 2 * kRowsPerPage;
        // The footer sums the quantities of its own page's rows.
        int pageSum = 0;
        for (int i = rowsSeen + 1; i <= rowsSeen + rows; ++i)
            pageSum += i % 3 + 1;
        // The footer text must match exactly once, with this page's own quantity sum and
        // "page/total" numbering.
        EXPECT_EQ(countOf(texts, QStringLiteral(" 数量合计: %1  - %2/3 -").arg(pageSum).arg(p + 1)), 1) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("B%1").arg(rowsSeen + 1, 4, 10, QLatin1Char('0'))));
        EXPECT_TRUE(texts.contains(QStringLiteral("B%1").arg(rowsSeen + rows, 4, 10, QLatin1Char('0'))));
        // The first row of the next page must not leak onto this one, so a page break falls
        // exactly after 41 rows.
        EXPECT_FALSE(texts.contains(QStringLiteral("B%1").arg(rowsSeen + rows + 1, 4, 10, QLatin1Char('0'))));
        rowsSeen += rows;
    }
    // Prices 0.5 + 1 + ... + 50: money sums are exact.
    EXPECT_TRUE(pageTexts(report.pages.last()).contains(QStringLiteral("共 100 本  价格合计: 2525")));
    // The summary band appears only at the end of the report, so the first page has no price
    // total.
    EXPECT_FALSE(pageTexts(report.pages.first()).join(QString()).contains(QStringLiteral("价格合计")));
}

TEST(ReportRenderer, PlacesBandsAtTheirHeights)
{
    const TableDataSource data = books(2);
    const ReportPage page = renderAt(bookListTemplate(), &data).pages.first();
    auto topOf = [&](const QString& text) {
        for (const PageItem& item : page.items)
            if (item.text == text)
                return item.rectMm.top();
        return -1.0;
    };
    // Top margin 10 plus the page header of 10 places the column header at 20. Rows follow at 28
    // and 34, and the summary directly after them at 40.
    EXPECT_DOUBLE_EQ(topOf(QStringLiteral("图书编号")), 20);
    EXPECT_DOUBLE_EQ(topOf(QStringLiteral("B0001")), 28);
    EXPECT_DOUBLE_EQ(topOf(QStringLiteral("B0002")), 34);
    EXPECT_DOUBLE_EQ(topOf(QStringLiteral("共 2 本  价格合计: 1.5")), 40);
    // The page footer is pinned to the bottom: 297 less the 10 mm margin less its own 8 mm height,
    // which is 279. This is far below the summary.
    EXPECT_DOUBLE_EQ(topOf(QStringLiteral(" 数量合计: 5  - 1/1 -")), 297 - 10 - 8);
}

TEST(ReportRenderer, SummaryThatDoesNotFitGoesToANewPageWithoutColumnHeader)
{
    // 41 rows end at 10 + 18 + 246 = 274 mm, which is below the 269 mm where the footer begins.
    // The 10 mm summary no longer fits and moves to a second page.
    const TableDataSource data = books(kRowsPerPage);  // the rows leave too little room for the summary
    const PreparedReport report = renderAt(bookListTemplate(), &data);
    ASSERT_EQ(report.pageCount(), 2);
    const QStringList second = pageTexts(report.pages.at(1));
    EXPECT_TRUE(second.contains(QStringLiteral("打印时间 2026-03-14 09:30:00")));
    EXPECT_FALSE(second.contains(QStringLiteral("图书编号")));
    // Price total 0.5 * (1 + ... + 41) = 41 * 42 / 4 = 430.5. The new page repeats the page header
    // but not the column header.
    EXPECT_TRUE(second.contains(QStringLiteral("共 %1 本  价格合计: %2").arg(kRowsPerPage).arg(kRowsPerPage * (kRowsPerPage + 1) / 4.0)));
    // No data rows land on the second page, so its footer sum is 0.
    EXPECT_TRUE(second.contains(QStringLiteral(" 数量合计: 0  - 2/2 -")));
}

TEST(ReportRenderer, EmptyDataGivesOnePageWithHeadersAndZeroSums)
{
    const TableDataSource data = books(0);
    const PreparedReport report = renderAt(bookListTemplate(), &data);
    ASSERT_EQ(report.pageCount(), 1);
    const QStringList texts = pageTexts(report.pages.first());
    EXPECT_TRUE(texts.contains(QStringLiteral("图书编号")));
    // With no rows the summary still prints, with a count of 0 and a zero total.
    EXPECT_TRUE(texts.contains(QStringLiteral("共 0 本  价格合计: 0")));
}

TEST(ReportRenderer, LabelsFillColumnsAcrossThenDown)
{
    ReportTemplate t;
    t.page.marginsMm = QMarginsF(5, 5, 5, 5);
    t.page.columns = 3;
    t.page.columnGapMm = 2;  // columns of (200 - 4) / 3 mm
    t.addBand(BandKind::Data, 30).objects = {textObject({1, 2, 60, 8}, QStringLiteral("[编号]"))};
    const TableDataSource data = books(30);
    const PreparedReport report = renderAt(t, &data);
    // With 287 mm of height, 9 lines of 30 mm fit (270 mm). Three labels a line gives 27 labels on
    // the first page and 3 on the second.
    ASSERT_EQ(report.pageCount(), 2);  // 9 lines of 30 mm fit in 287 mm: 27 labels on the first page

    QMap<QString, QPointF> at;
    for (const PageItem& item : report.pages.first().items)
        at.insert(item.text, item.rectMm.topLeft());
    // Each column is (200 - 2 * 2) / 3 mm wide, and the next column starts one gap further.
    const double step = 196.0 / 3 + 2;
    EXPECT_EQ(at.size(), 27);
    // The object's offset (1, 2) is added to the 5 mm margins, giving (6, 7). Labels fill a line
    // from left to right before moving down 30 mm.
    EXPECT_EQ(at.value("B0001"), QPointF(6, 7));
    EXPECT_EQ(at.value("B0002"), QPointF(6 + step, 7));
    EXPECT_EQ(at.value("B0003"), QPointF(6 + 2 * step, 7));
    EXPECT_EQ(at.value("B0004"), QPointF(6, 37));
    EXPECT_THAT(pageTexts(report.pages.at(1)), ElementsAre("B0028", "B0029", "B0030"));
}

TEST(ReportRenderer, PlaceholdersFormatsVariablesAndEscapes)
{
    ReportTemplate t;
    // "[[" prints a single literal "[", so "[副本]" is not read as a placeholder. A format after a
    // colon applies to the date.
    t.addBand(BandKind::Title, 10).objects = {textObject({0, 0, 100, 10}, QStringLiteral("[图书馆名]借阅证 [[副本] [DATE:yyyy年M月d日]"))};
    t.addBand(BandKind::Data, 6).objects = {
        textObject({0, 0, 100, 6}, QStringLiteral("[LINE#]. [读者编号] 到期 [应还日期:yyyy/MM/dd] [SUM([押金])]")),
    };
    TableDataSource data({QStringLiteral("读者编号"), QStringLiteral("应还日期"), QStringLiteral("押金")});
    data.addRow({QStringLiteral("R001"), QDateTime(QDate(2026, 4, 1), QTime(0, 0)), 10.25});
    data.addRow({QStringLiteral("R002"), QVariant(), QVariant()});
    ReportRenderer renderer(t);
    renderer.setPrintedAt(testNow());
    renderer.setVariable(QStringLiteral("图书馆名"), QStringLiteral("实验中学图书馆"));
    const QStringList texts = pageTexts(renderer.render(&data).pages.first());
    // [LINE#] numbers rows from 1. The second row's null date prints as empty, and the running SUM
    // keeps 10.25 because the null deposit adds nothing.
    EXPECT_THAT(texts, ElementsAre("实验中学图书馆借阅证 [副本] 2026年3月14日", "1. R001 到期 2026/04/01 10.25",
                                   "2. R002 到期  10.25"));
}

TEST(ReportRenderer, UnknownPlaceholderIsAnError)
{
    ReportTemplate t;
    t.addBand(BandKind::Data, 6).objects = {textObject({0, 0, 100, 6}, QStringLiteral("[编号] [作者]"))};
    t.bands.first().objects.first().name = QStringLiteral("Memo3");
    const TableDataSource data = books(1);
    try {
        renderAt(t, &data);
        FAIL() << "no error";
    } catch (const ReportError& e) {
        // The message names the unknown placeholder and the name of the object that holds it.
        EXPECT_EQ(e.message(), QStringLiteral("报表中的字段不存在: [作者] (Memo3)"));
    }
}

TEST(ReportRenderer, WithoutDataTheDataBandPrintsOnce)
{
    ReportTemplate t;
    t.addBand(BandKind::Data, 40).objects = {textObject({0, 0, 50, 8}, QStringLiteral("书名")),
                                             barcodeObject({0, 10, 60, 20}, BarcodeKind::Code39, "[条码]", false)};
    ReportRenderer renderer(t);
    renderer.setVariable(QStringLiteral("条码"), QStringLiteral("9787302123456"));
    // With a null data source the data band prints once, and its placeholders are filled from
    // variables.
    const PreparedReport report = renderer.render(nullptr);
    ASSERT_EQ(report.pageCount(), 1);
    ASSERT_EQ(report.pages.first().items.size(), 2);
    // The Code39 item's text is the data wrapped in asterisks, with no check character because the
    // object was built with check off. Its bar modules are produced as well.
    EXPECT_EQ(report.pages.first().items.at(1).text, QStringLiteral("*9787302123456*"));
    EXPECT_FALSE(report.pages.first().items.at(1).modules.isEmpty());
}

TEST(ReportValueText, FormatsValuesAsPrinted)
{
    const struct {
        QVariant value;
        const char* text;
    } cases[] = {
        {QVariant(), ""},
        {QDateTime(QDate(2026, 3, 14), QTime(0, 0)), "2026-03-14"},
        {QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7)), "2026-03-14 09:05:07"},
        {QDate(2026, 1, 2), "2026-01-02"},
        {12.5, "12.5"},
        {3.0, "3"},
        {0.1 + 0.2, "0.3"},
        {qlonglong(42), "42"},
        {true, "是"},
        {QByteArray("\x89PNG"), ""},
        {QVariant::fromValue(Money::fromUnits(12345)), "1.2345"},
        {QStringLiteral("文本"), "文本"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reportValueText(c.value), QString::fromUtf8(c.text)) << c.value.typeName();
}

TEST(ReportDataSources, ModelSourceFetchesAllRowsAndReadsFieldNames)
{
    // A model that hands out its rows ten at a time, as a query model does.
    class LazyModel : public QStandardItemModel {
    public:
        // Starts with only 10 visible rows; each fetchMore shows 10 more until all 35 are reached.
        int fetched = 10;
        int rowCount(const QModelIndex& parent = {}) const override
        {
            return parent.isValid() ? 0 : qMin(fetched, QStandardItemModel::rowCount());
        }
        bool canFetchMore(const QModelIndex&) const override { return fetched < QStandardItemModel::rowCount(); }
        void fetchMore(const QModelIndex&) override { fetched += 10; }
    } model;
    model.setColumnCount(2);
    model.setHorizontalHeaderLabels({QStringLiteral("书名"), QStringLiteral("数量")});
    // A FieldNameRole header overrides the display label for column 0. Column 1 has none and uses
    // its display label.
    model.setHeaderData(0, Qt::Horizontal, QStringLiteral("名称"), FieldNameRole);
    for (int i = 0; i < 35; ++i) {
        auto* count = new QStandardItem(QString::number(i));
        // The count column stores an int under EditRole, and the source is expected to return that
        // int rather than the display string.
        count->setData(i, Qt::EditRole);
        model.appendRow({new QStandardItem(QStringLiteral("书%1").arg(i)), count});
    }
    ModelDataSource all(&model);
    EXPECT_THAT(all.fieldNames(), ElementsAre("名称", "数量"));
    // All 35 rows are counted, so the source keeps fetching while canFetchMore is true instead of
    // stopping at the first 10.
    EXPECT_EQ(all.rowCount(), 35);
    EXPECT_EQ(all.value(34, all.fieldIndex("数量")).typeId(), QMetaType::Int);

    // Restricted to model row 7, the source holds one row, and its row 0 is that model row.
    ModelDataSource current(&model, {7});
    ASSERT_EQ(current.rowCount(), 1);
    EXPECT_EQ(current.value(0, 0).toString(), QStringLiteral("书7"));
}

TEST(ReportDataSources, QuerySourceGivesDatesAndFieldNamesEvenWithoutRows)
{
    TestDb tdb;
    tdb.db().execute(QStringLiteral("insert into 管理员日志(事件,日期,管理员,说明) values(?,?,?,?)"),
                     {QStringLiteral("修改库存"), QDateTime(QDate(2026, 3, 14), QTime(0, 0)), QStringLiteral("管理员"),
                      QStringLiteral("条形码:123")});
    const RecordDataSource rows = RecordDataSource::fromQuery(
        tdb.db(), QStringLiteral("select 事件, 日期, 说明 from 管理员日志 where 事件 = ?"), {QStringLiteral("修改库存")});
    ASSERT_EQ(rows.rowCount(), 1);
    // The date column comes back as a date value that prints without a time, because the stored
    // time is midnight.
    EXPECT_EQ(reportValueText(rows.value(0, rows.fieldIndex(QStringLiteral("日期")))), QStringLiteral("2026-03-14"));

    const RecordDataSource none = RecordDataSource::fromQuery(
        tdb.db(), QStringLiteral("select 事件, 说明 from 管理员日志 where 1 = 0"));
    EXPECT_EQ(none.rowCount(), 0);
    // A query with no rows still exposes its column names, so templates can resolve fields over an
    // empty result.
    EXPECT_GE(none.fieldIndex(QStringLiteral("说明")), 0);
}

// The printed date comes from the printing window's clock, never from the machine's.
TEST(ReportRenderer, APrintedDateNeedsTheMomentOfPrinting)
{
    ReportTemplate t;
    t.addBand(BandKind::Title, 10).objects = {textObject({0, 0, 100, 10}, QStringLiteral("[DATE] [TIME]"))};
    ReportRenderer renderer(t);
    // A template that uses [DATE] or [TIME] fails with ReportError until a print time has been
    // set.
    EXPECT_THROW(renderer.render(nullptr), ReportError);
    renderer.setPrintedAt(QDateTime(QDate(2030, 12, 31), QTime(23, 59, 58)));
    EXPECT_THAT(pageTexts(renderer.render(nullptr).pages.first()), ElementsAre("2030-12-31 23:59:58"));
}
