/*
 * Exercises DataGrid against a test database seeded with five awkward books. It covers how the
 * grid captions, hides, orders and sizes columns, types and formats cell values, sorts and filters
 * in SQL, totals its footers, keeps state across refreshes and new queries, pages through large
 * results and reports query errors. The fixture inserts the rows in SetUp before any test sets a
 * query, so each test starts from the same five books. Helpers read a column's texts row by row
 * and find a point on a header section for mouse clicks. Tests that click must call showGrid first
 * so the header has real geometry.
 */
#include "db/Db.h"
#include "db/Money.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDb.h"
#include "widgets/DataGrid.h"
#include "widgets/DataGridFilterPopup.h"
#include "widgets/DataGridHeader.h"
#include "widgets/ModelRoles.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::TestDb;

namespace {

const QDateTime kMidnight(QDate(2026, 3, 14), QTime(0, 0));
const QDateTime kMorning(QDate(2026, 3, 14), QTime(9, 30, 0));

// Five books with the awkward values: quotes, percent and underscore in
// texts, empty cells, money with and without fractions, dates with and
// without a time of day.
class DataGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These rows drive most worked expectations below: copies 3, 1, 0, 2 and 5 sum to 11, and
        // prices 12.5, 0.25, 3 and 20 sum to 35.75, with B4's price empty.
        addBook("B1", "红楼梦", "曹雪芹", 3, 12.5, kMidnight);
        addBook("B2", "O'Brien's Guide", "O'Brien", 1, 0.25, kMorning);
        addBook("B3", "100% Pure", QVariant(), 0, 3, QVariant());
        // B4 and B5 differ only where B4 has an underscore, so a filter that let '_' act as a LIKE
        // wildcard would match both.
        addBook("B4", "a_b test", "Anon", 2, QVariant(), QVariant());
        addBook("B5", "aXb test", "anon", 5, 20, QVariant());
        grid.resize(900, 400);
    }

    // An invalid price stays NULL, and a valid one is stored as Money built from the double.
    // Status is always the same text, and isbn is the number with a fixed prefix, which later
    // tests rely on.
    void addBook(const QString& number, const QString& title, const QVariant& author, int copies,
                 const QVariant& price, const QVariant& added)
    {
        t.db().execute(QStringLiteral("insert into 图书(编号, 名称, 作者, 数量, 价格, 入库时间, 状态, isbn) "
                                      "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                       {number, title, author, copies,
                        price.isValid() ? QVariant::fromValue(Money::fromDouble(price.toDouble())) : QVariant(),
                        added, QStringLiteral("正常"), QStringLiteral("978-") + number});
    }

    void showGrid()
    {
        grid.show();
        // Header clicks need an exposed window so sections have real positions; ASSERT inside this
        // void helper returns only from the helper.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    // Collects a field's text for every row in the grid's current order, so each call reflects the
    // sort and filters in force.
    QStringList column(const QString& field)
    {
        QStringList out;
        for (int row = 0; row < grid.rowCount(); ++row)
            out << grid.value(row, field).toString();
        return out;
    }

    QPoint headerPoint(const QString& field)
    {
        const int c = grid.model()->columnOf(field);
        // A little inside the section's left edge, at half the header's height, so a click lands
        // within that section.
        return {grid.header()->sectionViewportPosition(c) + 8, grid.header()->height() / 2};
    }

    TestDb t;
    // Declared after the database member, so it is constructed from an open database and destroyed
    // before it.
    DataGrid grid{t.db()};
};

} // namespace

TEST_F(DataGridTest, CaptionsHiddenColumnsAndHeaderRoles)
{
    // Field names as our code spells them, whatever case the driver reports.
    grid.setColumns({{"编号", "编号"},
                     {"ISBN", "书号", false, GridFormat::Plain, 150},
                     {"TmpA", "临时", true},
                     {"名称", "书名"}});
    grid.setQuery(QStringLiteral("select * from 图书"));

    EXPECT_EQ(grid.view()->objectName(), QStringLiteral("grid"));
    QAbstractItemModel* m = grid.model();
    // Lookups ignore case: the column declared as ISBN is found as isbn, and TmpA as tmpa.
    const int isbn = grid.model()->columnOf(QStringLiteral("isbn"));
    const int tmp = grid.model()->columnOf(QStringLiteral("tmpa"));
    // 出版社 has no entry in setColumns, so its caption and field name both fall back to the column's
    // own name.
    const int press = grid.model()->columnOf(QStringLiteral("出版社"));
    ASSERT_GE(isbn, 0);
    ASSERT_GE(tmp, 0);
    EXPECT_EQ(m->headerData(isbn, Qt::Horizontal).toString(), QStringLiteral("书号"));
    EXPECT_EQ(m->headerData(isbn, Qt::Horizontal, FieldNameRole).toString(), QStringLiteral("ISBN"));
    EXPECT_EQ(m->headerData(isbn, Qt::Horizontal, Qt::AccessibleTextRole).toString(), QStringLiteral("书号"));
    EXPECT_EQ(m->headerData(tmp, Qt::Horizontal).toString(), QStringLiteral("临时"));
    EXPECT_EQ(m->headerData(press, Qt::Horizontal).toString(), QStringLiteral("出版社"));
    EXPECT_EQ(m->headerData(press, Qt::Horizontal, FieldNameRole).toString(), QStringLiteral("出版社"));

    // Screen readers name each header by its caption.
    QStringList headerNames;
    // Only column-header children are collected; the raw field name isbn must not appear among
    // them.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid.view());
    ASSERT_TRUE(table);
    for (int i = 0; i < table->childCount(); ++i) {
        if (QAccessibleInterface* child = table->child(i); child && child->role() == QAccessible::ColumnHeader)
            headerNames << child->text(QAccessible::Name);
    }
    EXPECT_TRUE(headerNames.contains(QStringLiteral("书号"))) << qPrintable(headerNames.join(u','));
    EXPECT_FALSE(headerNames.contains(QStringLiteral("isbn")));

    EXPECT_TRUE(grid.view()->isColumnHidden(tmp));
    EXPECT_FALSE(grid.view()->isColumnHidden(isbn));
    EXPECT_EQ(grid.header()->sectionSize(isbn), 150);
    // The window's columns come first, in its order.
    EXPECT_EQ(grid.header()->visualIndex(grid.model()->columnOf(QStringLiteral("编号"))), 0);
    EXPECT_EQ(grid.header()->visualIndex(isbn), 1);
    // The declared order is 编号, ISBN, TmpA, 名称, so 名称 lands at 3, with the hidden TmpA still
    // holding place 2.
    EXPECT_EQ(grid.header()->visualIndex(grid.model()->columnOf(QStringLiteral("名称"))), 3);
    // A hidden column is still in the model for exports.
    EXPECT_EQ(grid.value(0, QStringLiteral("ISBN")).toString(), QStringLiteral("978-B1"));

    // A new query of the same columns keeps the layout; the header is as tall as its tallest caption.
    grid.setQuery(QStringLiteral("select * from 图书 where 编号 <> ?"), {QStringLiteral("B9")});
    EXPECT_EQ(grid.header()->visualIndex(isbn), 1);
    EXPECT_EQ(grid.header()->sectionSize(isbn), 150);
    EXPECT_TRUE(grid.view()->isColumnHidden(tmp));
    // Compared with the base QHeaderView hint, the grid's header is never shorter.
    EXPECT_GE(grid.header()->sizeHint().height(), grid.header()->QHeaderView::sizeHint().height());
}

// Columns are learnt once per statement; a statement whose columns changed
// since (a table made again under the same name) is learnt again.
TEST_F(DataGridTest, AStatementWhoseColumnsChangedIsLearntAgain)
{
    t.db().exec(QStringLiteral("create table 书架表 (架号 varchar(10) not null primary key)"));
    t.db().execute(QStringLiteral("insert into 书架表(架号) values (?)"), {QStringLiteral("A1")});
    grid.setQuery(QStringLiteral("select * from 书架表"));
    ASSERT_EQ(grid.model()->columnCount(), 1);

    t.db().exec(QStringLiteral("drop table 书架表"));
    t.db().exec(QStringLiteral("create table 书架表 (架号 varchar(10) not null primary key, 位置 varchar(20))"));
    t.db().execute(QStringLiteral("insert into 书架表(架号, 位置) values (?, ?)"), {QStringLiteral("A2"), QStringLiteral("二楼")});
    // A fresh grid on the same database, running the same statement text, must see the second
    // column rather than the one column learnt from the first table.
    DataGrid again(t.db());
    again.setQuery(QStringLiteral("select * from 书架表"));
    ASSERT_EQ(again.model()->columnCount(), 2);
    EXPECT_EQ(again.value(0, QStringLiteral("位置")).toString(), QStringLiteral("二楼"));
    // Sorting by the new column is accepted, which requires it to be among the known columns.
    again.sortBy(QStringLiteral("位置"), Qt::DescendingOrder);
    EXPECT_EQ(again.sortField(), QStringLiteral("位置"));
}

TEST_F(DataGridTest, EditRoleGivesTypedValuesAndDisplayRoleFormatsThem)
{
    grid.setColumns({{"价格", "价格", false, GridFormat::Money}, {"zch", "种次号", false, GridFormat::Integer}});
    // Ordering by 编号 makes rows 0 to 3 the books B1 to B4, which the cell checks index by
    // position.
    grid.setQuery(QStringLiteral("select 编号, 数量, 价格, 入库时间, 作者, zch from 图书 order by 编号"));
    QAbstractItemModel* m = grid.model();
    const auto cell = [&](int row, const char* field, int role) {
        return m->index(row, grid.model()->columnOf(QString::fromUtf8(field))).data(role);
    };

    EXPECT_EQ(cell(0, "数量", Qt::EditRole).toInt(), 3);
    EXPECT_NE(cell(0, "数量", Qt::EditRole).typeId(), QMetaType::QString);
    EXPECT_EQ(cell(0, "价格", Qt::EditRole).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(cell(0, "价格", Qt::EditRole).toDouble(), 12.5);
    // Money displays without trailing zeros (12.5, 3 for a whole price, 0.25), while EditRole
    // keeps a double.
    EXPECT_EQ(cell(0, "价格", Qt::DisplayRole).toString(), QStringLiteral("12.5"));
    EXPECT_EQ(cell(2, "价格", Qt::DisplayRole).toString(), QStringLiteral("3"));
    EXPECT_EQ(cell(1, "价格", Qt::DisplayRole).toString(), QStringLiteral("0.25"));

    EXPECT_EQ(cell(0, "入库时间", Qt::EditRole).toDateTime(), kMidnight);
    EXPECT_EQ(cell(0, "入库时间", Qt::EditRole).typeId(), QMetaType::QDateTime);
    // A value at midnight displays as a date alone, and B2's morning time displays in full with
    // seconds.
    EXPECT_EQ(cell(0, "入库时间", Qt::DisplayRole).toString(), QStringLiteral("2026-03-14"));
    EXPECT_EQ(cell(1, "入库时间", Qt::EditRole).toDateTime(), kMorning);
    EXPECT_EQ(cell(1, "入库时间", Qt::DisplayRole).toString(), QStringLiteral("2026-03-14 09:30:00"));

    // Empty cells: no value, no text.
    EXPECT_FALSE(cell(2, "作者", Qt::EditRole).isValid());
    EXPECT_FALSE(cell(3, "价格", Qt::EditRole).isValid());
    EXPECT_EQ(cell(3, "价格", Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(cell(2, "入库时间", Qt::DisplayRole).toString(), QString());

    // The current record carries the same typed values under our field names.
    grid.setCurrentRow(1);
    const QSqlRecord rec = grid.currentRecord();
    EXPECT_EQ(rec.value(QStringLiteral("编号")).toString(), QStringLiteral("B2"));
    EXPECT_EQ(rec.value(QStringLiteral("入库时间")).toDateTime(), kMorning);
    EXPECT_EQ(grid.value(QStringLiteral("作者")).toString(), QStringLiteral("O'Brien"));
}

TEST_F(DataGridTest, HeaderClickSortsAscendingThenDescendingInTheDatabase)
{
    grid.setQuery(QStringLiteral("select * from 图书"));
    showGrid();

    // The first click on a header sorts that column ascending in the database, 0 through 5 for the
    // copies.
    QTest::mouseClick(grid.header()->viewport(), Qt::LeftButton, {}, headerPoint(QStringLiteral("数量")));
    EXPECT_EQ(grid.sortField(), QStringLiteral("数量"));
    EXPECT_EQ(column(QStringLiteral("数量")), (QStringList{"0", "1", "2", "3", "5"}));
    EXPECT_TRUE(grid.header()->isSortIndicatorShown());
    EXPECT_EQ(grid.header()->sortIndicatorSection(), grid.model()->columnOf(QStringLiteral("数量")));

    QTest::mouseClick(grid.header()->viewport(), Qt::LeftButton, {}, headerPoint(QStringLiteral("数量")));
    EXPECT_EQ(grid.sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(column(QStringLiteral("数量")), (QStringList{"5", "3", "2", "1", "0"}));
    EXPECT_EQ(grid.header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // Another column starts ascending again; empty cells come last ascending
    // and first descending on both engines, as the server's indexes order them.
    QTest::mouseClick(grid.header()->viewport(), Qt::LeftButton, {}, headerPoint(QStringLiteral("价格")));
    EXPECT_EQ(grid.sortOrder(), Qt::AscendingOrder);
    // Ascending price gives 0.25, 3, 12.5, 20, then B4, whose price is empty; descending reverses
    // it, with the empty price first.
    EXPECT_EQ(column(QStringLiteral("编号")), (QStringList{"B2", "B3", "B1", "B5", "B4"}));
    grid.sortBy(QStringLiteral("价格"), Qt::DescendingOrder);
    EXPECT_EQ(column(QStringLiteral("编号")), (QStringList{"B4", "B5", "B1", "B3", "B2"}));
    grid.sortBy(QStringLiteral("价格"), Qt::AscendingOrder);
    // The sort reaches the statement itself as an order by clause.
    EXPECT_TRUE(grid.effectiveSql().contains(QStringLiteral("order by")));

    // Names that reach SQL come only from the query's own columns.
    grid.sortBy(QStringLiteral("名称; drop table 图书"), Qt::AscendingOrder);
    // A name that is not one of the query's columns is ignored, so the previous sort on 价格
    // remains.
    EXPECT_EQ(grid.sortField(), QStringLiteral("价格"));
    EXPECT_FALSE(grid.effectiveSql().contains(QStringLiteral("drop")));
}

TEST_F(DataGridTest, ContainsFilterBindsTextWithQuotesPercentAndUnderscore)
{
    grid.setQuery(QStringLiteral("select * from 图书"));
    struct Case {
        const char* field;
        const char* text;
        QStringList numbers;
    };
    // Each case binds the typed text as data. Quote, percent and underscore match only themselves,
    // and letter case is ignored. Money and date columns can be searched by text too, so 12.5
    // finds B1 and 09:30 finds B2.
    const Case cases[] = {
        {"名称", "'", {"B2"}},
        {"名称", "%", {"B3"}},
        {"名称", "_", {"B4"}},
        {"名称", "a_b", {"B4"}},
        {"作者", "o'BRIEN", {"B2"}},
        {"作者", "ANON", {"B4", "B5"}},
        {"价格", "12.5", {"B1"}},
        {"入库时间", "09:30", {"B2"}},
        {"名称", "no such title", {}},
    };
    for (const Case& c : cases) {
        grid.setFilter(QString::fromUtf8(c.field), GridFilter::contains(QString::fromUtf8(c.text)));
        QStringList numbers = column(QStringLiteral("编号"));
        // Sorted so the comparison checks only which books matched, not their order.
        numbers.sort();
        EXPECT_EQ(numbers, c.numbers) << c.field << " contains " << c.text;
        // Cleared after each case so filters never stack; the final count shows all five rows
        // back.
        grid.clearFilters();
    }
    EXPECT_EQ(grid.rowCount(), 5);
}

TEST_F(DataGridTest, FilterPopupPicksValuesTypesTextAndClears)
{
    grid.setColumns({{"价格", "价格", false, GridFormat::Money}});
    // A count footer on 编号 lets the test see the filtered row count after a pick.
    grid.setSummaries({{"编号", GridSummary::Kind::Count}});
    grid.setQuery(QStringLiteral("select * from 图书"));
    showGrid();
    const auto openPopup = [&](const QString& field) {
        const int c = grid.model()->columnOf(field);
        // Clicks the filter button inside the header section, which opens the popup instead of
        // sorting.
        QTest::mouseClick(grid.header()->viewport(), Qt::LeftButton, {}, grid.header()->filterButtonRect(c).center());
        return grid.filterPopup();
    };
    const auto pickText = [&](DataGridFilterPopup* popup, const QString& text) {
        // Finds the choice by its text and clicks its row in the list, as a user would; a missing
        // text stops only this helper through its ASSERT.
        const int index = int(popup->choiceTexts().indexOf(text));
        ASSERT_GE(index, 0) << qPrintable(text) << " in " << qPrintable(popup->choiceTexts().join(u','));
        QListWidget* list = popup->valueList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(index)).center());
    };

    // The arrow opens the popup without sorting.
    DataGridFilterPopup* popup = openPopup(QStringLiteral("作者"));
    ASSERT_TRUE(popup);
    EXPECT_TRUE(grid.sortField().isEmpty());
    EXPECT_EQ(popup->choiceTexts().value(0), DataGridFilterPopup::emptyText());
    // Five choices: the empty entry, listed first, plus the four distinct authors, with Anon and
    // anon counted as two.
    EXPECT_EQ(popup->choiceTexts().size(), 5);
    pickText(popup, QStringLiteral("O'Brien"));
    EXPECT_EQ(column(QStringLiteral("编号")), QStringList{"B2"});
    EXPECT_EQ(grid.summaryText(QStringLiteral("编号")), QStringLiteral("1"));
    EXPECT_TRUE(grid.header()->isFiltered(grid.model()->columnOf(QStringLiteral("作者"))));

    // Another column's choices respect the filter already set.
    popup = openPopup(QStringLiteral("名称"));
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->choiceTexts(), QStringList{"O'Brien's Guide"});
    popup->clearFilter();

    popup = openPopup(QStringLiteral("作者"));
    ASSERT_TRUE(popup);
    // Picking the empty entry replaces the O'Brien filter on this column and keeps only the row
    // with no author: B3.
    pickText(popup, DataGridFilterPopup::emptyText());
    EXPECT_EQ(column(QStringLiteral("编号")), QStringList{"B3"});

    // Stored values go back to the database as they came: money and dates on both engines.
    popup = openPopup(QStringLiteral("作者"));
    // The popup's clear button drops the 作者 filter before the price is tried.
    popup->clearButton()->click();
    popup = openPopup(QStringLiteral("价格"));
    ASSERT_TRUE(popup);
    // 12.5 and B2's full date-time are picked as listed text and must still match the stored money
    // and date values.
    pickText(popup, QStringLiteral("12.5"));
    EXPECT_EQ(column(QStringLiteral("编号")), QStringList{"B1"});
    grid.clearFilters();
    popup = openPopup(QStringLiteral("入库时间"));
    ASSERT_TRUE(popup);
    pickText(popup, QStringLiteral("2026-03-14 09:30:00"));
    EXPECT_EQ(column(QStringLiteral("编号")), QStringList{"B2"});
    grid.clearFilters();

    // Typed text, applied with Enter; the popup remembers it.
    popup = openPopup(QStringLiteral("名称"));
    QTest::keyClicks(popup->containsEdit(), QStringLiteral("100%"));
    QTest::keyClick(popup->containsEdit(), Qt::Key_Return);
    EXPECT_EQ(column(QStringLiteral("编号")), QStringList{"B3"});
    popup = openPopup(QStringLiteral("名称"));
    EXPECT_EQ(popup->containsEdit()->text(), QStringLiteral("100%"));
    popup->containsEdit()->clear();
    // Applying an empty text removes the column's filter altogether rather than filtering on empty
    // text.
    QTest::keyClick(popup->containsEdit(), Qt::Key_Return);
    EXPECT_EQ(grid.rowCount(), 5);
    EXPECT_FALSE(grid.filter(QStringLiteral("名称")));
}

TEST_F(DataGridTest, FooterTotalsFollowTheFilters)
{
    grid.setColumns({{"价格", "价格", false, GridFormat::Money}});
    // The caption's %1 takes the count, while price and copies sum over whatever rows the filters
    // leave.
    grid.setSummaries({{"编号", GridSummary::Kind::Count, GridFormat::Plain, QStringLiteral("共%1条")},
                       {"价格", GridSummary::Kind::Sum},
                       {"数量", GridSummary::Kind::Sum, GridFormat::Integer}});
    grid.setQuery(QStringLiteral("select * from 图书"));
    EXPECT_EQ(grid.summaryText(QStringLiteral("编号")), QStringLiteral("共5条"));
    EXPECT_EQ(grid.summaryText(QStringLiteral("价格")), QStringLiteral("35.75"));
    EXPECT_EQ(grid.summaryText(QStringLiteral("数量")), QStringLiteral("11"));

    // Contains anon ignores case: Anon (B4, no price, 2 copies) and anon (B5, price 20, 5 copies)
    // give count 2, price 20 and copies 7.
    grid.setFilter(QStringLiteral("作者"), GridFilter::contains(QStringLiteral("anon")));
    EXPECT_EQ(grid.summaryText(QStringLiteral("编号")), QStringLiteral("共2条"));
    EXPECT_EQ(grid.summaryText(QStringLiteral("价格")), QStringLiteral("20"));
    EXPECT_EQ(grid.summaryText(QStringLiteral("数量")), QStringLiteral("7"));

    // Filters combine, and no book has both an anon author and this title, so the count is 0 and
    // the empty sum shows as 0.
    grid.setFilter(QStringLiteral("名称"), GridFilter::contains(QStringLiteral("红楼梦")));
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.summaryText(QStringLiteral("编号")), QStringLiteral("共0条"));
    EXPECT_EQ(grid.summaryText(QStringLiteral("价格")), QStringLiteral("0"));
}

TEST_F(DataGridTest, RefreshKeepsSortFiltersAndTheCurrentRow)
{
    // A parameterised query, a sort and a status filter are all set before the refresh, which must
    // keep each of them.
    grid.setQuery(QStringLiteral("select * from 图书 where 数量 >= ?"), {0});
    grid.sortBy(QStringLiteral("名称"), Qt::AscendingOrder);
    grid.setFilter(QStringLiteral("状态"), GridFilter::equals(QStringLiteral("正常")));
    ASSERT_TRUE(grid.setCurrentByKey(QStringLiteral("B5")));
    const int before = grid.currentRow();
    QSignalSpy changed(&grid, &DataGrid::currentRowChanged);

    // A new row that sorts first pushes the current one down.
    addBook("B0", "000 First", QVariant(), 1, 1, QVariant());
    // The added row has status 正常, so it passes the filter and raises the count from 5 to 6.
    grid.refresh();
    EXPECT_EQ(grid.value(QStringLiteral("编号")).toString(), QStringLiteral("B5"));
    EXPECT_EQ(grid.currentRow(), before + 1);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(0).toInt(), before + 1);
    EXPECT_EQ(grid.sortField(), QStringLiteral("名称"));
    EXPECT_TRUE(grid.filter(QStringLiteral("状态")));
    EXPECT_EQ(grid.rowCount(), 6);

    // A new query with the same columns keeps sort and filters too.
    grid.setQuery(QStringLiteral("select * from 图书 where 数量 > ?"), {0});
    EXPECT_EQ(grid.sortField(), QStringLiteral("名称"));
    // B3, with 0 copies, drops out of the new query, yet B5 stays current.
    EXPECT_EQ(grid.value(QStringLiteral("编号")).toString(), QStringLiteral("B5"));

    // When the current row is gone the current row stays at its place.
    const int place = grid.currentRow();
    t.db().execute(QStringLiteral("delete from 图书 where 编号 = ?"), {QStringLiteral("B5")});
    grid.refresh();
    // With B5 gone, the same index stays current, clamped to the last row when it was the last.
    EXPECT_EQ(grid.currentRow(), std::min(place, grid.rowCount() - 1));

    // The statement behind the rows gives the same rows elsewhere.
    const auto rows = t.db().all(grid.effectiveSql(), grid.effectiveParams());
    ASSERT_EQ(int(rows.size()), grid.rowCount());
    for (int row = 0; row < grid.rowCount(); ++row)
        EXPECT_EQ(rows[row].value(QStringLiteral("编号")).toString(), grid.value(row, QStringLiteral("编号")).toString());
}

TEST_F(DataGridTest, ClearShowsNoRowsUntilTheNextRefresh)
{
    grid.setSummaries({{"编号", GridSummary::Kind::Count}});
    // The row is inserted after the query ran. clear empties the rows but keeps the statement, so
    // refresh then finds the row.
    grid.setQuery(QStringLiteral("select * from 管理员日志"));
    t.db().execute(QStringLiteral("insert into 管理员日志(事件, 日期, 管理员, 说明) values (?, ?, ?, ?)"),
                   {QStringLiteral("修改库存"), kMorning, QStringLiteral("超级管理员"), QStringLiteral("条形码:1")});
    grid.clear();
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_GT(grid.model()->columnCount(), 0); // the captions stay
    // There is no current row (-1), and values read without a row are invalid.
    EXPECT_EQ(grid.currentRow(), -1);
    EXPECT_FALSE(grid.value(QStringLiteral("事件")).isValid());
    grid.refresh();
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.value(QStringLiteral("事件")).toString(), QStringLiteral("修改库存"));
}

TEST_F(DataGridTest, PagesNeitherRepeatNorSkipRowsWithEqualSortValues)
{
    t.db().transact([&] {
        // Three full pages plus 50 rows, with titles cycling over three values so sort values tie
        // across page boundaries.
        for (int i = 0; i < 3 * DataGridModel::kPageSize + 50; ++i)
            addBook(QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("同名%1").arg(i % 3), QVariant(),
                    1, 1, QVariant());
    });
    // 3 × kPageSize + 50 new rows plus the five seeded books.
    const int total = 3 * DataGridModel::kPageSize + 55;
    // The key field is set before the query; setCurrentByKey below looks rows up by it.
    grid.setKeyField(QStringLiteral("编号"));
    grid.setQuery(QStringLiteral("select * from 图书"));
    grid.sortBy(QStringLiteral("名称"), Qt::DescendingOrder);
    ASSERT_EQ(grid.rowCount(), total);
    QSet<QString> seen;
    for (int row = total - 1; row >= 0; --row) // backwards: every page read on its own
        seen.insert(grid.value(row, QStringLiteral("编号")).toString());
    // A set of seen numbers as large as the row count means no row came twice and none was missed.
    EXPECT_EQ(seen.size(), total);

    const auto p = [](int i) { return QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')); };
    const int k = DataGridModel::kPageSize;
    grid.sortBy(QStringLiteral("编号"), Qt::DescendingOrder);
    // P numbers are zero-padded to four digits, so text order matches number order. The last one
    // inserted, P(3k+49), comes first when descending, while B1 sorts below every P.
    EXPECT_EQ(grid.value(0, QStringLiteral("编号")).toString(), p(3 * k + 49));
    EXPECT_EQ(grid.value(total - 1, QStringLiteral("编号")).toString(), QStringLiteral("B1"));

    // A key far from the current row is placed by the database in every order,
    // equal and empty sort values included.
    struct Case {
        const char* field;
        Qt::SortOrder order;
        QString key;
    };
    // Cases cover both orders on the key itself, on titles repeated three ways, on authors that
    // are empty for every P row, and on B4 and B5 among the seeded books.
    const Case cases[] = {
        {"编号", Qt::DescendingOrder, p(1)},          {"编号", Qt::AscendingOrder, p(3 * k)},
        {"名称", Qt::DescendingOrder, p(k + 101)},    {"名称", Qt::AscendingOrder, p(3 * k + 22)},
        {"作者", Qt::AscendingOrder, p(2 * k + 100)}, {"作者", Qt::DescendingOrder, p(3 * k + 40)},
        {"作者", Qt::DescendingOrder, "B4"},          {"价格", Qt::AscendingOrder, "B5"},
    };
    for (const Case& c : cases) {
        grid.sortBy(QString::fromUtf8(c.field), c.order);
        ASSERT_TRUE(grid.setCurrentByKey(c.key)) << c.field << " " << c.key.toStdString();
        EXPECT_EQ(grid.value(QStringLiteral("编号")).toString(), c.key) << c.field << " " << c.key.toStdString();
    }
    EXPECT_FALSE(grid.setCurrentByKey(QStringLiteral("no such book")));
}

TEST_F(DataGridTest, DoubleClickAndRowSelection)
{
    grid.setQuery(QStringLiteral("select * from 图书 order by 编号"));
    showGrid();
    QSignalSpy doubleClicked(&grid, &DataGrid::rowDoubleClicked);
    const QRect cell = grid.view()->visualRect(grid.model()->index(2, grid.model()->columnOf(QStringLiteral("名称"))));
    // One click, then a double click, on row 2's title: the signal fires once with that row, which
    // under the order by 编号 is B3, and exactly one row is selected.
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(doubleClicked.size(), 1);
    EXPECT_EQ(doubleClicked.first().at(0).toInt(), 2);
    EXPECT_EQ(grid.currentRow(), 2);
    EXPECT_EQ(grid.view()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(grid.value(QStringLiteral("编号")).toString(), QStringLiteral("B3"));
}

TEST_F(DataGridTest, RefusedStatementsThrowFromCallsAndArePromptedWhileScrolling)
{
    grid.setQuery(QStringLiteral("select * from 图书"));
    // An unknown table makes setQuery throw DbError to the caller instead of prompting.
    EXPECT_THROW(grid.setQuery(QStringLiteral("select * from 没有这个表")), DbError);
    // The grid still holds the last good query.
    grid.refresh();
    EXPECT_EQ(grid.rowCount(), 5);
    // Summaries set after the query apply to its rows at once, giving 5.
    grid.setSummaries({{"编号", GridSummary::Kind::Count}});
    EXPECT_EQ(grid.summaryText(QStringLiteral("编号")), QStringLiteral("5"));

    // A page that cannot be read later is reported once, after the paint, and left blank.
    t.db().transact([&] {
        for (int i = 0; i < DataGridModel::kPageSize + 10; ++i)
            addBook(QStringLiteral("P%1").arg(i), QStringLiteral("书"), QVariant(), 1, 1, QVariant());
    });
    // kPageSize + 10 extra rows make a second page. After the refresh, with the table dropped,
    // rows past the first page can no longer be fetched.
    grid.refresh();
    t.db().execute(QStringLiteral("drop table 图书"));
    test::ScriptedPrompt prompt;
    EXPECT_FALSE(grid.value(DataGridModel::kPageSize + 1, QStringLiteral("编号")).isValid());
    EXPECT_FALSE(grid.value(DataGridModel::kPageSize + 2, QStringLiteral("编号")).isValid());
    // There is no prompt during the reads themselves; the two failed reads yield one message once
    // events run.
    EXPECT_TRUE(prompt.messages.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt.messages.size(), 1);
    EXPECT_EQ(grid.value(0, QStringLiteral("编号")).toString(), QStringLiteral("B1")); // the first page stays
}
