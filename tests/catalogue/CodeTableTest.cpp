/*
 * Drives CodeTable directly against a fresh TestDb for the twelve lookup-table editors, with no
 * window involved. save takes a row key, or an empty QVariant to insert, plus the box texts in
 * field order. It returns nothing on success and the user message on a refused input, while a
 * database constraint failure throws DbError. refuseDelete gives the refusal text or nothing, and
 * remove then deletes by the same key.
 */
#include "catalogue/CodeTable.h"
#include "db/Money.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::TestDb;

namespace {

// Returns the column's values sorted by that first column, so comparisons do not depend on
// insertion order.
QStringList names(Db& db, const QString& table, const QString& column)
{
    QStringList out;
    for (const QSqlRecord& r : db.all(QStringLiteral("select %1 from %2 order by 1").arg(column, table)))
        out << r.value(0).toString();
    return out;
}

} // namespace

TEST(CodeTable, EveryEditorNamesItsTableAndColumns)
{
    TestDb t;
    // One config per editor window. The loop checks that each declared column exists, and that
    // inserting a name alone succeeds and stores it under the first field.
    EXPECT_EQ(CodeTableConfig::all().size(), 12);
    for (const CodeTableConfig& c : CodeTableConfig::all()) {
        SCOPED_TRACE(c.windowClass.toStdString());
        for (const CodeField& f : c.fields)
            EXPECT_TRUE(t.db().hasColumn(c.table, f.column)) << qPrintable(f.column);
        CodeTable table(t.db(), c);
        // Four texts are passed to every table; the shorter configs, such as 物品级别 with three
        // fields, still accept this.
        EXPECT_FALSE(table.save(QVariant(), {QStringLiteral("甲"), QString(), QString(), QString()}));
        EXPECT_TRUE(names(t.db(), c.table, c.fields.first().column).contains(QStringLiteral("甲")));
    }
}

TEST(CodeTable, SavingChecksOnlyTheNameAndTheNumbers)
{
    TestDb t;
    Db& db = t.db();
    CodeTable kinds(db, CodeTableConfig::byWindow(QStringLiteral("TRdKindFm")));
    // A name of only spaces counts as missing, even when other boxes are filled.
    EXPECT_EQ(kinds.save(QVariant(), {QStringLiteral("  "), QStringLiteral("30")}), QStringLiteral("请填写完整！"));
    // Only the name is required: the rest stays empty.
    EXPECT_FALSE(kinds.save(QVariant(), {QStringLiteral("教师"), QString(), QStringLiteral("10"), QString()}));
    // Empty number boxes are stored as NULL, not 0. Only the limit given as "10" is set.
    const auto row = db.first(QStringLiteral("select 借阅天数, 借阅数量限制, 租金 from 读者类别 where 类别名 = ?"), {QStringLiteral("教师")});
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->value(0).isNull());
    EXPECT_EQ(row->value(1).toInt(), 10);
    EXPECT_TRUE(row->value(2).isNull());
    // Numbers a box cannot hold are refused, nothing stored.
    EXPECT_EQ(kinds.save(QVariant(), {QStringLiteral("学生"), QStringLiteral("abc")}), QStringLiteral("借阅天数必须是不小于0的整数。"));
    EXPECT_EQ(kinds.save(QVariant(), {QStringLiteral("学生"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1.2.3")}),
              QStringLiteral("租金必须是不小于0的金额。"));
    // Neither refused save left a row behind. 普通 is already in the seeded test database.
    EXPECT_EQ(names(db, QStringLiteral("读者类别"), QStringLiteral("类别名")), (QStringList{"教师", "普通"}));
    // Changing a row, quotes and all.
    EXPECT_FALSE(kinds.save(QStringLiteral("教师"), {QStringLiteral("O'教师\""), QStringLiteral("60"), QString(), QStringLiteral("0.5")}));
    // The values are bound, not spliced into the SQL. The quoted name is found again exactly, and
    // the rent "0.5" comes back as Money "0.5".
    EXPECT_EQ(Money::fromVariant(db.scalar(QStringLiteral("select 租金 from 读者类别 where 类别名 = ?"), {QStringLiteral("O'教师\"")})).toString(),
              QStringLiteral("0.5"));
    // A duplicate name is the database's refusal, and the table is unchanged.
    EXPECT_THROW(kinds.save(QVariant(), {QStringLiteral("普通")}), DbError);
    // Still 教师 and 普通: the failed insert added nothing.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from 读者类别")).toInt(), 2);
}

TEST(CodeTable, LevelsKeepTheirNamesWhenChanged)
{
    TestDb t;
    CodeTable levels(t.db(), CodeTableConfig::byWindow(QStringLiteral("TRentLevelFm")));
    // Saving level 普通 with a new name updates the rent and the count but keeps the name 普通.
    EXPECT_FALSE(levels.save(QStringLiteral("普通"), {QStringLiteral("改名"), QStringLiteral("0.2"), QStringLiteral("3")}));
    const auto row = t.db().first(QStringLiteral("select 名称, 租金, 可借数量 from 物品级别"));
    EXPECT_EQ(row->value(0).toString(), QStringLiteral("普通"));
    EXPECT_EQ(Money::fromVariant(row->value(1)).toString(), QStringLiteral("0.2"));
    EXPECT_EQ(row->value(2).toInt(), 3);
    EXPECT_FALSE(levels.save(QVariant(), {QStringLiteral("珍本"), QStringLiteral("1"), QStringLiteral("0")}));
    EXPECT_EQ(names(t.db(), QStringLiteral("物品级别"), QStringLiteral("名称")), (QStringList{"普通", "珍本"}));
}

TEST(CodeTable, DeleteRulesAsATable)
{
    TestDb t;
    Db& db = t.db();
    db.execute(QStringLiteral("insert into 分类(名称) values (?)"), {QStringLiteral("文学")});
    db.execute(QStringLiteral("insert into 读者类别(类别名) values (?)"), {QStringLiteral("教师")});
    struct Case { const char* window; const char* row; std::optional<QString> refusal; };
    // The order matters: 教师 is deleted before 普通 is the only reader kind left. 普通 is refused by
    // name whatever the row count, while 分类 and 币种 are refused because their row is the last one.
    const Case cases[] = {
        {"TBkKindFm", "文学", QStringLiteral("至少留有一个！！")},    // the last row of a table
        {"TRdKindFm", "普通", QStringLiteral("(普通)不能删除！")},
        {"TRdKindFm", "教师", std::nullopt},                           // down to "普通" alone
        {"TRentLevelFm", "普通", QStringLiteral("\"普通\"类型必须保留!")},
        {"TMoneyKindFm", "人民币", QStringLiteral("至少留有一个！！")},
    };
    for (const Case& c : cases) {
        CodeTable table(db, CodeTableConfig::byWindow(QString::fromLatin1(c.window)));
        EXPECT_EQ(table.refuseDelete(QString::fromUtf8(c.row)), c.refusal) << c.window << " " << c.row;
        if (!c.refusal)
            table.remove(QString::fromUtf8(c.row));
    }
    // Only the 教师 case passed the refusal check and was removed.
    EXPECT_EQ(names(db, QStringLiteral("读者类别"), QStringLiteral("类别名")), QStringList{QStringLiteral("普通")});
    // With two rows the class table lets one go.
    db.execute(QStringLiteral("insert into 分类(名称) values (?)"), {QStringLiteral("历史")});
    EXPECT_FALSE(CodeTable(db, CodeTableConfig::byWindow(QStringLiteral("TBkKindFm"))).refuseDelete(QStringLiteral("文学")));
    // The question puts a space between the opening quote and the name.
    EXPECT_EQ(CodeTable::deleteQuestion(QStringLiteral("文学")), QStringLiteral("您是否要删除\" 文学\""));
}

TEST(CodeTable, APublisherMayHaveSeveralPrefixes)
{
    TestDb t;
    CodeTable pubs(t.db(), CodeTableConfig::byWindow(QStringLiteral("TPubFm")));
    EXPECT_FALSE(pubs.save(QVariant(), {QStringLiteral("人民出版社"), QStringLiteral("7-01"), QStringLiteral("北京")}));
    EXPECT_FALSE(pubs.save(QVariant(), {QStringLiteral("人民出版社"), QStringLiteral("7-80"), QStringLiteral("北京")}));
    // Sorting by isbn makes rows[0] the "7-01" row and rows[1] the "7-80" row. Both keep the same
    // publisher name, so rows are keyed by id.
    const auto rows = t.db().all(QStringLiteral("select id, isbn from 出版社名 order by isbn"));
    ASSERT_EQ(rows.size(), 2);
    // Changing and deleting one prefix leaves the other alone.
    EXPECT_FALSE(pubs.save(rows[1].value(0), {QStringLiteral("人民出版社"), QStringLiteral("7-800"), QStringLiteral("北京")}));
    // Deleting by id removes only 7-01. The rename of 7-80 to 7-800 also touched just its own row.
    pubs.remove(rows[0].value(0));
    EXPECT_EQ(t.db().scalar(QStringLiteral("select isbn from 出版社名")).toString(), QStringLiteral("7-800"));
}
