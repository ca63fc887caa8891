#include "db/Db.h"
#include "db/Schema.h"
#include "support/TestDb.h"
#include "widgets/DataGrid.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::TestDb;

namespace {

class GridTextSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QList<QPair<const char*, const char*>> books{
            {"B1", "数据结构与算法"}, {"B2", "Database Systems"}, {"B3", "DATABASE internals"},
            {"B4", "O'Reilly: 100% SQL"}, {"B5", "a_b_c 手册"},    {"B6", "数据库原理"},
            {"B7", "Ελληνικά Βιβλία"}, {"B8", "\"quoted\" title"}, {"B9", nullptr}};
        for (const auto& [number, title] : books)
            t.db().execute(QStringLiteral("insert into 图书(编号, 名称, 作者) values (?, ?, ?)"),
                           {QString::fromUtf8(number), title ? QVariant(QString::fromUtf8(title)) : QVariant(),
                            QStringLiteral("作者") + QString::fromUtf8(number)});
    }

    QStringList found(DataGrid& grid, const QString& column, const QString& text)
    {
        grid.setFilter(column, GridFilter::contains(text));
        QStringList keys;
        for (int row = 0; row < grid.rowCount(); ++row)
            keys << grid.value(row, QStringLiteral("编号")).toString();
        return keys;
    }

    TestDb t;
};

} // namespace

// A contains-search finds the same rows through the trigram index as by
// scanning, for texts long enough to use it and for shorter ones.
TEST_F(GridTextSearchTest, IndexAndScanFindTheSameRows)
{
    DataGrid indexed(t.db());
    indexed.setKeyField(QStringLiteral("编号"));
    indexed.useTextIndexOf(QStringLiteral("图书"), QStringLiteral("编号"));
    indexed.setQuery(QStringLiteral("select 编号, 名称, 作者 from 图书"));
    DataGrid scanned(t.db());
    scanned.setKeyField(QStringLiteral("编号"));
    scanned.setQuery(QStringLiteral("select 编号, 名称, 作者 from 图书"));

    struct Case {
        const char* column;
        const char* text;
        QStringList keys;
    };
    const QList<Case> cases{
        {"名称", "数据结构", {"B1"}},
        {"名称", "数据", {"B1", "B6"}},          // two characters: a scan
        {"名称", "database", {"B2", "B3"}},      // letter case does not matter
        {"名称", "TABASE SYS", {"B2"}},          // a space inside the text
        {"名称", "100% S", {"B4"}},              // percent sign as typed
        {"名称", "'Rei", {"B4"}},                // quote
        {"名称", "a_b", {"B5"}},                 // underscore as typed
        {"名称", "\"quoted\"", {"B8"}},          // double quotes inside the phrase
        {"名称", "据库原", {"B6"}},
        {"名称", "Βιβλ", {"B7"}},
        {"名称", "no such title", {}},
        {"作者", "作者B", {"B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString column = QString::fromUtf8(c.column);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(found(indexed, column, text), c.keys);
        EXPECT_EQ(found(scanned, column, text), c.keys);
        if (t.db().kind() == DbEngine::Sqlite)
            EXPECT_EQ(indexed.effectiveSql().contains(QLatin1String("_fts")), Dialect::servedByTrigrams(text));
        indexed.clearFilters();
        scanned.clearFilters();
    }
}

// The index follows inserts, updates and deletes, and a database of the
// first shape gets it, filled, from the upgrade.
TEST_F(GridTextSearchTest, IndexFollowsChangesAndComesWithTheUpgrade)
{
    if (t.db().kind() == DbEngine::Sqlite) {
        // Back to the first shape: no index.
        for (const char* table : {"图书", "期刊", "读者库"}) {
            for (const char* trigger : {"_fts_ai", "_fts_ad", "_fts_au"})
                t.db().exec(QStringLiteral("drop trigger %1%2").arg(QString::fromUtf8(table), QString::fromUtf8(trigger)));
            t.db().exec(QStringLiteral("drop table %1_fts").arg(QString::fromUtf8(table)));
        }
    } else {
        for (const schema::TextIndex& index : schema::textIndexes()) {
            for (const QString& c : index.columns)
                t.db().exec(QStringLiteral("drop index %1_%2_trgm").arg(index.table, c));
        }
    }
    t.db().execute(QStringLiteral("update shelvar_schema set version = 1"));
    t.db().execute(QStringLiteral("insert into 图书(编号, 名称) values ('B10', '升级之前的书')"));
    EXPECT_EQ(schema::migrate(t.db()), int(schema::steps().size())); // every step from the first shape
    EXPECT_EQ(schema::version(t.db()), schema::kCurrentVersion);

    DataGrid grid(t.db());
    grid.setKeyField(QStringLiteral("编号"));
    grid.useTextIndexOf(QStringLiteral("图书"), QStringLiteral("编号"));
    grid.setQuery(QStringLiteral("select 编号, 名称 from 图书"));
    EXPECT_EQ(found(grid, QStringLiteral("名称"), QStringLiteral("升级之前")), QStringList{"B10"});

    t.db().execute(QStringLiteral("update 图书 set 名称 = '改过的书名' where 编号 = 'B10'"));
    t.db().execute(QStringLiteral("insert into 图书(编号, 名称) values ('B11', '新书改过的')"));
    t.db().execute(QStringLiteral("delete from 图书 where 编号 = 'B1'"));
    EXPECT_EQ(found(grid, QStringLiteral("名称"), QStringLiteral("升级之前")), QStringList{});
    EXPECT_EQ(found(grid, QStringLiteral("名称"), QStringLiteral("改过的")), (QStringList{"B10", "B11"}));
    EXPECT_EQ(found(grid, QStringLiteral("名称"), QStringLiteral("数据结构")), QStringList{});

    if (t.db().kind() == DbEngine::Postgres) {
        // The server's planner takes the trigram index once scanning is ruled out.
        t.db().exec(QStringLiteral("set enable_seqscan = off"));
        QSqlQuery plan(t.db().connection());
        ASSERT_TRUE(plan.exec(QStringLiteral("explain select * from 图书 where 名称 ilike '%改过的%'")));
        QString text;
        while (plan.next())
            text += plan.value(0).toString();
        EXPECT_TRUE(text.contains(QStringLiteral("名称_trgm"))) << text.toStdString();
        t.db().exec(QStringLiteral("set enable_seqscan = on"));
    }
}

// An import batch holds the index and fills it at its end: afterwards the
// index finds exactly what a scan finds, also for rows changed or deleted
// while it was held, and nothing of the holding is left.
TEST_F(GridTextSearchTest, AHeldIndexIsExactWhenTheBatchCommits)
{
    Db& db = t.db();
    db.transact([&] {
        schema::holdTextIndexes(db);
        db.execute(QStringLiteral("insert into 图书(编号, 名称) values ('B20', '批量导入的书')"));
        db.execute(QStringLiteral("insert into 图书(编号, 名称) values ('B21', '批量导入后改名')"));
        db.execute(QStringLiteral("update 图书 set 名称 = '改名之后的书' where 编号 = 'B21'"));
        db.execute(QStringLiteral("insert into 图书(编号, 名称) values ('B22', '批量导入又删去')"));
        db.execute(QStringLiteral("delete from 图书 where 编号 = 'B22'"));
        db.execute(QStringLiteral("delete from 图书 where 编号 = 'B6'"));            // indexed before the hold
        db.execute(QStringLiteral("update 图书 set 名称 = '数据结构新编' where 编号 = 'B1'")); // likewise
        schema::releaseTextIndexes(db);
    });
    DataGrid indexed(db);
    indexed.setKeyField(QStringLiteral("编号"));
    indexed.useTextIndexOf(QStringLiteral("图书"), QStringLiteral("编号"));
    indexed.setQuery(QStringLiteral("select 编号, 名称 from 图书"));
    DataGrid scanned(db);
    scanned.setKeyField(QStringLiteral("编号"));
    scanned.setQuery(QStringLiteral("select 编号, 名称 from 图书"));
    const QList<std::pair<const char*, QStringList>> cases{
        {"批量导入", {"B20"}}, {"改名之后", {"B21"}}, {"导入后改名", {}}, {"又删去", {}},
        {"据库原", {}},        {"结构新编", {"B1"}},  {"与算法", {}},
    };
    for (const auto& [text, keys] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(found(indexed, QStringLiteral("名称"), QString::fromUtf8(text)), keys);
        EXPECT_EQ(found(scanned, QStringLiteral("名称"), QString::fromUtf8(text)), keys);
        indexed.clearFilters();
        scanned.clearFilters();
    }
    if (db.kind() == DbEngine::Sqlite) {
        // The index's own structure is sound, and no hold is left behind.
        for (const schema::TextIndex& index : schema::textIndexes())
            EXPECT_NO_THROW(db.exec(QStringLiteral("insert into %1_fts(%1_fts) values ('integrity-check')").arg(index.table)));
        EXPECT_EQ(db.scalar(QStringLiteral("select (select count(*) from fts_hold) + (select count(*) from fts_pending)")),
                  QVariant(0));
    }
}
