/*
 * Tests how GridQuery builds statements and how DataGridModel pages through rows, against a seeded
 * test database. rowsOf runs any GridStatement and returns its rows. queryOver builds a GridQuery
 * whose column kinds come from probing the SQL. The fixture seeds fourteen books through addBook.
 * The keyset test reads every row page by page, forwards and backwards, and checks the keys
 * against the single ordered select; it also checks that countBefore gives each row's position.
 * Other tests check where the key sits in the order, how contains-filters match the shown text of
 * values, and how the model pages while a second connection changes rows.
 */
#include "db/Db.h"
#include "db/Money.h"
#include "support/TestDb.h"
#include "widgets/DataGridModel.h"
#include "widgets/GridQuery.h"

#include <QSet>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::TestDb;

namespace {

// Prepares the statement on the db's connection and binds each parameter in order, after passing
// it through the dialect's bindable. It returns every row as its list of column values. A failed
// prepare only records a test failure; a failed exec throws DbError carrying the SQL.
QList<QVariantList> rowsOf(Db& db, const GridStatement& s)
{
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    // HighPrecision stops numeric columns from being turned into doubles, so price values fed back
    // into seek keep their exact value.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    EXPECT_TRUE(q.prepare(s.sql)) << s.sql.toStdString();
    for (const QVariant& p : s.params)
        q.addBindValue(db.dialect().bindable(p));
    if (!q.exec())
        throw DbError(q.lastError().text(), {}, s.sql);
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

GridQuery queryOver(Db& db, const QString& sql)
{
    GridQuery q(db.dialect(), sql);
    // The "where 1 = 0" wrapper returns no rows, but its record still carries each column's name
    // and type, which valueKindOf maps to a Dialect kind.
    QSqlQuery probe = db.exec(QStringLiteral("select * from (%1) grid_rows where 1 = 0").arg(sql));
    QList<QPair<QString, Dialect::ValueKind>> columns;
    const QSqlRecord r = probe.record();
    for (int i = 0; i < r.count(); ++i)
        columns.append({r.fieldName(i), Dialect::valueKindOf(QMetaType::Type(r.field(i).metaType().id()))});
    q.setColumns(columns);
    return q;
}

// The title is "书" followed by the number. An invalid price is bound as null; any other price
// becomes Money, so 12.5 is stored as Money::fromDouble(12.5).
void addBook(Db& db, const QString& number, const QVariant& author, const QVariant& copies, const QVariant& price)
{
    db.execute(QStringLiteral("insert into 图书(编号, 名称, 作者, 数量, 价格) values (?, ?, ?, ?, ?)"),
               {number, QStringLiteral("书") + number, author, copies,
                price.isValid() ? QVariant::fromValue(Money::fromDouble(price.toDouble())) : QVariant()});
}

// QList::value gives an empty string when a row has no such column.
QStringList keysOf(const QList<QVariantList>& rows, int keyColumn)
{
    QStringList keys;
    for (const QVariantList& r : rows)
        keys << r.value(keyColumn).toString();
    return keys;
}

// Fourteen books whose sort columns hold runs of equal values and empty cells.
class GridQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An invalid QVariant binds as null and makes an empty cell. The author column gets runs
        // of 4, 4 and 2 equal values plus 4 empties, and the copies column gets runs of 5, 3 and 3
        // plus 3 empties.
        const QVariant none;
        const QList<std::tuple<const char*, QVariant, QVariant, QVariant>> books{
            {"B01", "乙", 2, 12.5}, {"B02", none, 1, none}, {"B03", "甲", 2, 3},    {"B04", "乙", none, 12.5},
            {"B05", none, 2, 0.25}, {"B06", "甲", 1, none}, {"B07", "丙", 2, 20},  {"B08", "乙", none, 3},
            {"B09", "甲", 3, 12.5}, {"B10", none, 2, 7},    {"B11", "丙", 3, none}, {"B12", "乙", 1, 20},
            {"B13", "甲", none, 3}, {"B14", none, 3, 7}};
        for (const auto& [number, author, copies, price] : books)
            addBook(t.db(), QString::fromUtf8(number), author, copies, price);
    }

    TestDb t;
};

} // namespace

// Reading page after page by seeking from the last row (and backwards from
// the end) gives every row of the ordered statement exactly once, whatever
// the sort: equal values, empty cells, descending, a default order between.
TEST_F(GridQueryTest, KeysetPagesForwardAndBackwardEqualTheOrderedStatement)
{
    struct Case {
        const char* name;
        const char* sort;
        bool descending;
        QList<GridOrderTerm> defaultOrder;
    };
    const QList<Case> cases{
        {"unsorted: key order", "", false, {}},
        {"equal values", "数量", false, {}},
        {"equal values descending", "数量", true, {}},
        {"empty cells ascending", "作者", false, {}},
        {"empty cells descending", "作者", true, {}},
        {"money with empties", "价格", false, {{QStringLiteral("作者"), true}}},
        {"default order with empties", "", false, {{QStringLiteral("数量"), true}, {QStringLiteral("作者"), false}}},
        {"key descending", "编号", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // queryOver probes the column kinds, then setColumns below gives fixed kinds, so price is
        // Decimal and copies Integer in every case.
        GridQuery q = queryOver(t.db(), QStringLiteral("select 编号, 作者, 数量, 价格 from 图书"));
        q.setKey(QStringLiteral("编号"));
        q.setDefaultOrder(c.defaultOrder);
        q.setColumns({{"编号", Dialect::ValueKind::Text}, {"作者", Dialect::ValueKind::Text},
                      {"数量", Dialect::ValueKind::Integer}, {"价格", Dialect::ValueKind::Decimal}});
        if (*c.sort)
            q.setSort(QString::fromUtf8(c.sort), c.descending);
        // This is the reference order that every paged read must reproduce.
        const QList<QVariantList> all = rowsOf(t.db(), q.select());
        ASSERT_EQ(all.size(), 14);
        QList<int> orderIndexes;
        // Maps each order column to its place in the select list, so valuesOf can pull a row's
        // seek position out of it. If orderColumns() is {数量, 编号}, the indexes are {2, 0}.
        for (const QString& col : q.orderColumns())
            orderIndexes << QStringList{"编号", "作者", "数量", "价格"}.indexOf(col);
        const auto valuesOf = [&](const QVariantList& row) {
            QVariantList v;
            for (int i : orderIndexes)
                v << row.value(i);
            return v;
        };
        // Runs the statements that seek returns, in order, until three rows are gathered; later
        // statements are skipped and any surplus is cut off.
        const auto seekAll = [&](const QVariantList& from, bool backward) {
            QList<QVariantList> rows;
            for (const GridStatement& s : q.seek(from, backward, 3)) {
                if (rows.size() < 3)
                    rows += rowsOf(t.db(), s);
            }
            return rows.mid(0, 3);
        };

        // 14 rows in pages of three arrive as 3+3+3+3+2, and then an empty seek ends the loop. The
        // 20-row cap stops a seek that keeps returning rows, so a repeated row shows up as a
        // mismatch and not as a hang.
        QList<QVariantList> forward = rowsOf(t.db(), q.select(3));
        while (forward.size() < 20) {
            const QList<QVariantList> next = seekAll(valuesOf(forward.last()), false);
            if (next.isEmpty())
                break;
            forward += next;
        }
        EXPECT_EQ(keysOf(forward, 0), keysOf(all, 0));

        // The whole list is reversed at the end, so tail and every backward seek must yield rows
        // from the end toward the start.
        QList<QVariantList> backward = rowsOf(t.db(), q.tail(3));
        while (backward.size() < 20) {
            const QList<QVariantList> next = seekAll(valuesOf(backward.last()), true);
            if (next.isEmpty())
                break;
            backward += next;
        }
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(keysOf(backward, 0), keysOf(all, 0));

        // Checks rows 0, 5 and 10: the counts from all of countBefore's statements must add up to
        // the row's index. For i = 5 they must sum to 5.
        for (int i = 0; i < all.size(); i += 5) {
            qint64 before = 0;
            for (const GridStatement& s : q.countBefore(valuesOf(all[i])))
                before += rowsOf(t.db(), s).value(0).value(0).toLongLong();
            EXPECT_EQ(before, i) << all[i].value(0).toString().toStdString();
        }
    }
}

// The key ends the order and follows the sort's direction, so that an index
// of (sorted column, key) gives the rows in order either way; a first column
// standing in for a key the window did not name ends nothing.
TEST_F(GridQueryTest, TheKeyEndsTheOrderAndFollowsTheSort)
{
    const QList<QPair<QString, Dialect::ValueKind>> columns{
        {"编号", Dialect::ValueKind::Text}, {"条形码", Dialect::ValueKind::Text}, {"入库时间", Dialect::ValueKind::DateTime}};
    GridQuery q(t.db().dialect(), QStringLiteral("select 编号, 条形码, 入库时间 from 图书"));
    // With no key set, the default order is the whole order.
    q.setDefaultOrder({{QStringLiteral("编号")}, {QStringLiteral("条形码")}});
    q.setColumns(columns);
    EXPECT_EQ(q.orderColumns(), (QStringList{"编号", "条形码"}));

    // Once 编号 is the key, the order is the key alone, and the default order's 条形码 no longer
    // appears.
    q.setKey(QStringLiteral("编号"), GridKey::NeverEmpty);
    EXPECT_EQ(q.orderColumns(), (QStringList{"编号"}));
    q.setSort(QStringLiteral("入库时间"), true);
    ASSERT_EQ(q.orderColumns(), (QStringList{"入库时间", "编号"}));
    EXPECT_TRUE(q.order()[1].descending);
    // The key is the last term, so the SQL ends with the quoted key and its direction.
    EXPECT_TRUE(q.select().sql.endsWith(QStringLiteral("\"编号\" desc"))) << q.select().sql.toStdString();
    q.setSort(QStringLiteral("入库时间"), false);
    EXPECT_FALSE(q.order()[1].descending);
}

// Numbers and yes/no columns are found by the text the list shows, alike on both engines.
TEST_F(GridQueryTest, ContainsFindsNumbersAndYesNoByTheirShownText)
{
    struct Case {
        const char* sql;
        const char* column;
        const char* text;
        QStringList keys;
    };
    // "12.50" and ".0" find nothing because a match has to follow the shown text: 12.5 shows as
    // "12.5", and 20 shows without a fraction. A yes/no column matches "1" but not "true".
    const QList<Case> cases{
        {"select 编号, 价格 from 图书", "价格", "12.5", {"B01", "B04", "B09"}},
        {"select 编号, 价格 from 图书", "价格", "12.50", {}},
        {"select 编号, 价格 from 图书", "价格", "0.25", {"B05"}},
        {"select 编号, 价格 from 图书", "价格", ".0", {}},
        {"select 编号, 价格 from 图书", "价格", "20", {"B07", "B12"}},
        {"select 编号, 数量 from 图书", "数量", "3", {"B09", "B11", "B14"}},
        {"select AdminName, qxdel from 管理员", "qxdel", "1", {"超级管理员"}},
        {"select AdminName, qxdel from 管理员", "qxdel", "true", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " contains " + c.text);
        GridQuery q = queryOver(t.db(), QString::fromUtf8(c.sql));
        q.setFilter(QString::fromUtf8(c.column), GridFilter::contains(QString::fromUtf8(c.text)));
        EXPECT_EQ(keysOf(rowsOf(t.db(), q.select()), 0), c.keys);
    }
}

// A list scrolled page by page while another workstation updates, inserts
// and deletes rows shows every row that stayed exactly once.
TEST(GridPagingTest, SecondConnectionChangingRowsNeverRepeatsOrSkipsARow)
{
    TestDb t;
    // Keys are multiples of 10 padded to six digits (B000000, B000010, …), which leaves room for
    // B000005 to fall between the first two rows. The dates cycle through five days, so the 入库时间
    // sort has long runs of equal values.
    const int books = 1000;
    t.db().transact([&] {
        for (int i = 0; i < books; ++i)
            t.db().execute(QStringLiteral("insert into 图书(编号, 名称, 数量, 入库时间) values (?, ?, ?, ?)"),
                           {QStringLiteral("B%1").arg(i * 10, 6, 10, QLatin1Char('0')), QStringLiteral("书"), i % 7,
                            QDateTime(QDate(2026, 1, 1 + i % 5), QTime(0, 0))});
    });
    // A second connection to the same database, so the changes come from another session and not
    // through the model.
    auto other = Db::open(t.location());

    for (const char* sort : {"", "入库时间"}) {
        SCOPED_TRACE(*sort ? sort : "unsorted");
        DataGridModel model(t.db());
        model.setKeyField(QStringLiteral("编号"));
        model.setQuery(QStringLiteral("select 编号, 数量, 入库时间 from 图书"));
        if (*sort)
            model.setSort(QString::fromUtf8(sort), Qt::AscendingOrder);
        ASSERT_EQ(model.totalRowCount(), books);
        const int key = model.columnOf(QStringLiteral("编号"));

        QStringList seen;
        QSet<QString> deleted;
        // rowCount is read on each pass, so the loop follows the count as the model grows. A row
        // that reads back invalid is not counted as seen.
        for (int row = 0; row < model.rowCount(); ++row) {
            const QVariant v = model.value(row, key);
            if (v.isValid())
                seen << v.toString();
            // The changes happen after the first page has been passed. The row at seen index 5 has
            // already been read.
            if (row == DataGridModel::kPageSize + 10) {
                // Every row changes (a new row version on the server), one read row and one
                // unread row go, and a row comes in between.
                other->execute(QStringLiteral("update 图书 set 数量 = 数量 + 1"));
                const QString readRow = seen.at(5);
                const QString unreadRow = QStringLiteral("B%1").arg(900 * 10, 6, 10, QLatin1Char('0'));
                other->execute(QStringLiteral("delete from 图书 where 编号 in (?, ?)"), {readRow, unreadRow});
                deleted << readRow << unreadRow;
                other->execute(QStringLiteral("insert into 图书(编号, 名称, 入库时间) values (?, ?, ?)"),
                               {QStringLiteral("B000005"), QStringLiteral("新"), QDateTime(QDate(2026, 1, 1), QTime(0, 0))});
            }
        }
        // A duplicate makes the set smaller than the list. Deleted keys may be missing or present,
        // but every other original key must appear.
        const QSet<QString> unique(seen.begin(), seen.end());
        EXPECT_EQ(unique.size(), seen.size()) << "a row was shown twice";
        for (int i = 0; i < books; ++i) {
            const QString k = QStringLiteral("B%1").arg(i * 10, 6, 10, QLatin1Char('0'));
            if (!deleted.contains(k))
                EXPECT_TRUE(unique.contains(k)) << "skipped " << k.toStdString();
        }
        // Put the table back for the next case.
        other->execute(QStringLiteral("delete from 图书 where 编号 = ?"), {QStringLiteral("B000005")});
        for (const QString& k : deleted)
            other->execute(QStringLiteral("insert into 图书(编号, 名称, 数量, 入库时间) values (?, ?, 0, ?)"),
                           {k, QStringLiteral("书"), QDateTime(QDate(2026, 1, 1), QTime(0, 0))});
    }
}

// Jumping to the end reads the last page backwards; a page before a cached
// one is read by seeking backwards from its first row.
TEST(GridPagingTest, JumpsToTheEndAndBackShowTheRowsOfTheOrder)
{
    TestDb t;
    t.db().transact([&] {
        // Every third row has a null 数量 and the rest hold i % 10, so the descending sort has long
        // runs of equal values and empty cells.
        for (int i = 0; i < 1000; ++i)
            t.db().execute(QStringLiteral("insert into 图书(编号, 数量) values (?, ?)"),
                           {QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')), i % 3 ? QVariant(i % 10) : QVariant()});
    });
    DataGridModel model(t.db());
    model.setKeyField(QStringLiteral("编号"));
    model.setQuery(QStringLiteral("select 编号, 数量 from 图书"));
    model.setSort(QStringLiteral("数量"), Qt::DescendingOrder);
    const QList<QVariantList> expected = rowsOf(t.db(), model.query().select());
    ASSERT_EQ(model.totalRowCount(), 1000);
    // Jumps to the end first, then to earlier rows, then to 0, then back into the middle, so pages
    // are read both after and before pages already cached.
    for (int row : {999, 998, 800, 799, 600, 0, 450, 201, 199}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(model.value(row, 0).toString(), expected[row].value(0).toString());
    }
}

// The first rows come before the count: the count and the footer totals
// follow once the event loop runs, and the rows grow to the full list.
TEST(GridPagingTest, CountAndTotalsFollowTheFirstPage)
{
    TestDb t;
    t.db().transact([&] {
        // 500 rows of 2 copies each, so the Sum summary must read "1000".
        for (int i = 0; i < 500; ++i)
            t.db().execute(QStringLiteral("insert into 图书(编号, 数量) values (?, ?)"),
                           {QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')), 2});
    });
    DataGridModel model(t.db());
    model.setSummaries({{QStringLiteral("数量"), GridSummary::Kind::Sum, GridFormat::Integer}});
    QSignalSpy totals(&model, &DataGridModel::totalsChanged);
    model.setQuery(QStringLiteral("select 编号, 数量 from 图书"));
    // Straight after setQuery only the first page is there, and the totals are not yet known.
    EXPECT_EQ(model.rowCount(), DataGridModel::kPageSize);
    EXPECT_FALSE(model.totalsKnown());
    EXPECT_TRUE(model.summaryText(0).isEmpty());
    // Waits up to 2000 ms for the event loop to deliver totalsChanged.
    ASSERT_TRUE(totals.wait(2000));
    EXPECT_EQ(model.rowCount(), 500);
    EXPECT_EQ(model.summaryText(0), QStringLiteral("1000"));
}
