/*
 * Tests the database layer: Money's fixed-point parsing and printing, DbLocation's connection
 * strings, the schema that TestDb creates and migrates, and Db's binding, transactions and errors.
 * Each TEST builds its own TestDb. The schema tests fake an older catalogue by dropping indexes
 * and setting the version row in shelvar_schema back, then call schema::migrate and check both the
 * count of steps run and the resulting indexes. Failures surface as DbError, and the tests check
 * that no part of the failed work remains.
 */
#include "db/Db.h"
#include "db/Money.h"
#include "db/Password.h"
#include "db/Schema.h"
#include "support/TestDb.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::TestDb;

TEST(Money, ParsesAndPrintsPlainDecimals)
{
    // units counts ten-thousandths, so 3 is 30000 and four decimals are kept; a fifth decimal is
    // rounded, 12.34565 becoming 123457 and shown as 12.3457, while toString drops trailing zeros
    // (7.10 shows as 7.1).
    struct Case { const char* in; std::optional<std::int64_t> units; const char* shown; };
    const Case cases[] = {
        {"3", 30000, "3"}, {"0.5", 5000, "0.5"}, {"12.3456", 123456, "12.3456"},
        {"12.34565", 123457, "12.3457"}, {"-2.25", -22500, "-2.25"}, {" 7.10 ", 71000, "7.1"},
        {".5", 5000, "0.5"}, {"1e3", std::nullopt, ""}, {"1.2.3", std::nullopt, ""},
        {"", std::nullopt, ""}, {"abc", std::nullopt, ""}, {"-", std::nullopt, ""}};
    for (const Case& c : cases) {
        const auto m = Money::parse(QString::fromLatin1(c.in));
        // ASSERT stops the loop on a mismatch, so m is never dereferenced when it is empty.
        ASSERT_EQ(m.has_value(), c.units.has_value()) << c.in;
        if (m) {
            EXPECT_EQ(m->units(), *c.units) << c.in;
            EXPECT_EQ(m->toString(), QString::fromLatin1(c.shown)) << c.in;
        }
    }
}

TEST(DbLocation, ReadsBothKindsOfString)
{
    const auto local = DbLocation::parse(QStringLiteral("Data Source=book.db"));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->kind, DbEngine::Sqlite);
    EXPECT_EQ(local->path, QStringLiteral("book.db"));

    // The arguments are password, user, database and host:port in that order; parse reads the
    // result back and splits the Data Source at the colon into host and port 6543.
    const QString server = DbLocation::serverString(QStringLiteral("pw"), QStringLiteral("lib"),
                                                        QStringLiteral("图书"), QStringLiteral("db.local:6543"));
    EXPECT_EQ(server, QStringLiteral("Provider=PostgreSQL;Password=pw;Persist Security Info=True;User ID=lib;"
                                     "Initial Catalog=图书;Data Source=db.local:6543;"));
    const auto remote = DbLocation::parse(server);
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->kind, DbEngine::Postgres);
    EXPECT_EQ(remote->host, QStringLiteral("db.local"));
    EXPECT_EQ(remote->port, 6543);
    EXPECT_EQ(remote->database, QStringLiteral("图书"));
    EXPECT_EQ(remote->user, QStringLiteral("lib"));
    EXPECT_EQ(remote->password, QStringLiteral("pw"));

    // Neither "0", the connection string LoginState falls back to, nor an empty string names a
    // database.
    EXPECT_FALSE(DbLocation::parse(QStringLiteral("0")));
    EXPECT_FALSE(DbLocation::parse(QString()));
}

TEST(Schema, CreatesEveryTableAndColumn)
{
    TestDb t;
    const QHash<QString, QStringList> expected{
        {"图书", {"编号", "条形码", "名称", "出版社", "分类号", "分类", "二级分类", "存放位置", "索书号", "zch", "作者",
                  "译者", "数量", "价格", "出版时间", "页数", "isbn", "版次", "借出次数", "状态", "简介", "py", "币种",
                  "物品级别", "登记人", "入库时间", "密级", "附件", "来源", "捐赠人", "图片地址", "绝对地址", "a1", "a2",
                  "a3", "预定状况", "预定到期时间", "TmpA", "一级分类", "租金级别"}},
        {"期刊", {"编号", "名称", "条形码", "物品级别", "分类", "二级分类", "出版社", "存放位置", "数量", "ISSN", "py",
                  "国内统一刊号", "邮发代号", "出版时间", "第几期", "总第几期", "入库时间", "价格", "币种", "借出次数",
                  "状态", "来源", "捐赠人", "简介", "登记人", "图片地址", "绝对地址", "预定状况", "预定到期时间"}},
        {"读者库", {"读者编号", "读者姓名", "性别", "类别", "单位部门", "住址", "联系电话", "班级", "院系", "有效证件",
                    "证件号码", "累计借阅次数", "未还数量", "有效期", "状态", "备注", "密码", "卡内金额", "登记人",
                    "CardId", "登记日期", "py", "pic", "TmpA"}},
        {"借出记录", {"id", "读者编号", "cardId", "读者姓名", "条形码", "编号", "名称", "类别", "物品级别", "价格",
                      "附件", "借阅日期", "归还日期", "应还日期", "已还", "租金", "押金", "罚金", "实际租期",
                      "实际租金", "借阅经手人", "归还经手人", "物品状况", "赔偿金额", "归还备注"}},
        {"收入", {"id", "读者编号", "读者姓名", "项目", "时间", "金额", "管理员", "备注"}},
        {"管理员", {"AdminName", "pwd", "qxadmin", "qxdel", "qxbk", "qxrd", "qxqk", "qxwp", "qxbkxg", "qxrdxg",
                    "qxqkxg", "qxDjXg", "qxwpxg", "qxborrow", "qxReturn", "qxSysSet", "qxAddData", "qxModifyStock"}},
        {"管理员日志", {"id", "事件", "日期", "管理员", "说明"}},
        {"系统设置", {"图书馆名", "地址", "电话", "负责人", "超期每日罚金", "押金倍数", "赔损金额倍数", "开户费",
                      "借出时打印清单", "启用押金功能", "借阅数量限制功能", "启用超期罚金", "启用读者租金",
                      "启用读者有效期", "启用租金功能", "显示院系", "显示班级", "启用预定功能",
                      "添加图书时条码重复自动显示数据", "借阅证背面文字", "WebNotice", "a1", "a2", "a3",
                      "归还焦点条形码", "归还焦点图书编号", "归还焦点读者编号", "借阅焦点编号", "借阅焦点条形码"}},
        {"b_tuiJian", {"id", "编号", "名称", "作者", "分类", "存放位置", "推荐人", "memo"}},
        {"分类", {"名称"}}, {"二级分类", {"名称"}}, {"a1", {"名称"}}, {"a2", {"名称"}}, {"a3", {"名称"}},
        {"出版社名", {"出版社名", "isbn", "出版地", "id"}}, {"存放位置", {"存放位置名"}}, {"币种", {"币种"}},
        {"附件名", {"附件名"}}, {"单位名称", {"单位名称"}}, {"证件名", {"证件名"}},
        {"读者类别", {"类别名", "借阅数量限制", "借阅天数", "租金"}}, {"物品级别", {"名称", "租金", "可借数量"}},
        {"院系", {"名称"}}, {"班级", {"名称"}}};
    // Columns must come in the listed order, but the names are compared in lower case, so the
    // engine may report them in another case.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QStringList actual = t.db().columns(it.key());
        // ASSERT on the count keeps the loop below from indexing past the shorter list.
        ASSERT_EQ(actual.size(), it.value().size()) << qPrintable(it.key()) << ": " << qPrintable(actual.join(','));
        for (int i = 0; i < actual.size(); ++i)
            EXPECT_EQ(actual[i].toLower(), it.value()[i].toLower()) << qPrintable(it.key()) << " column " << i;
    }
    // The lists that sort by position rely on the first columns.
    EXPECT_EQ(t.db().columns(QStringLiteral("图书")).mid(0, 2), (QStringList{"编号", "条形码"}));
    // A new TestDb is already migrated to the latest version.
    EXPECT_EQ(schema::version(t.db()), schema::kCurrentVersion);
}

TEST(Schema, HoldsTheRequiredRows)
{
    TestDb t;
    Db& db = t.db();
    // 系统设置 holds exactly one row.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from 系统设置")).toInt(), 1);
    const auto admin = db.first(QStringLiteral("select pwd, qxadmin from 管理员 where AdminName = ?"), {QStringLiteral("超级管理员")});
    ASSERT_TRUE(admin);
    EXPECT_TRUE(password::isHash(admin->value(0).toString())); // never the plain default
    EXPECT_TRUE(password::matches(admin->value(0).toString(), QStringLiteral("6039")));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from 读者类别 where 类别名 = ?"), {QStringLiteral("普通")}).toInt(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from 物品级别 where 名称 = ?"), {QStringLiteral("普通")}).toInt(), 1);
    // A new reader row gets a zero balance without naming the column.
    db.execute(QStringLiteral("insert into 读者库(读者编号) values (?)"), {QStringLiteral("R1")});
    // The default balance equals a default Money, that is, zero.
    EXPECT_EQ(Money::fromVariant(db.scalar(QStringLiteral("select 卡内金额 from 读者库"))), Money{});
}

TEST(Db, BindsQuotesDatesMoneyAndKeys)
{
    TestDb t;
    Db& db = t.db();
    const QString title = QStringLiteral("O'Brien \"说\" 100% 'x'");
    // Money goes in as a QVariant of Money; reading back 12.3456 shows that all four decimals
    // survive storage.
    db.execute(QStringLiteral("insert into 图书(编号, 名称, 价格, 入库时间) values (?, ?, ?, ?)"),
               {QStringLiteral("1"), title, QVariant::fromValue(*Money::parse(QStringLiteral("12.3456"))),
                QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))});
    db.execute(QStringLiteral("insert into 图书(编号, 入库时间) values (?, ?)"), {QStringLiteral("2"), QDate(2026, 1, 3)});
    const auto row = db.first(QStringLiteral("select 名称, 价格, 入库时间 from 图书 where 编号 = ?"), {QStringLiteral("1")});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(0).toString(), title);
    EXPECT_EQ(Money::fromVariant(row->value(1)).toString(), QStringLiteral("12.3456"));
    EXPECT_EQ(Db::toDateTime(row->value(2)), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    // Date comparisons work on the stored form: a date alone is midnight.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from 图书 where 入库时间 >= ?"), {QDate(2026, 1, 3)}).toInt(), 1);
    // Book 1, on 2 January at 03:04:05, is the only one below the bound; book 2, stored at
    // midnight on 3 January, was counted above because it equals the bound.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from 图书 where 入库时间 < ?"), {QDate(2026, 1, 3)}).toInt(), 1);
    // Two books never share a number.
    EXPECT_THROW(db.execute(QStringLiteral("insert into 图书(编号) values (?)"), {QStringLiteral("1")}), DbError);
    // Upper and lower case name the same column.
    db.execute(QStringLiteral("update 图书 set ISBN = ? where 编号 = ?"), {QStringLiteral("978"), QStringLiteral("2")});
    EXPECT_EQ(db.scalar(QStringLiteral("select isbn from 图书 where 编号 = ?"), {QStringLiteral("2")}).toString(), QStringLiteral("978"));
}

TEST(Db, TransactionRollsBackWhenBodyThrows)
{
    TestDb t;
    Db& db = t.db();
    // The second insert breaks the uniqueness of 名称, the DbError leaves transact, and the first
    // insert is rolled back with it, so the count stays 0 and no transaction stays open.
    EXPECT_THROW(db.transact([&] {
        db.execute(QStringLiteral("insert into 分类(名称) values (?)"), {QStringLiteral("文学")});
        db.execute(QStringLiteral("insert into 分类(名称) values (?)"), {QStringLiteral("文学")}); // duplicate
    }), DbError);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from 分类")).toInt(), 0);
    EXPECT_FALSE(db.inTransaction());
    // transact returns what its body returns, here the new key that insertId reports for the log
    // row.
    const qint64 id = db.transact([&] {
        return db.insertId(QStringLiteral("insert into 管理员日志(事件) values (?)"), {QStringLiteral("x")});
    });
    EXPECT_GT(id, 0);
    EXPECT_EQ(db.scalar(QStringLiteral("select 事件 from 管理员日志 where id = ?"), {id}).toString(), QStringLiteral("x"));
}

TEST(Schema, MigrationsRunInOrderOnceEach)
{
    TestDb t;
    Db& db = t.db();
    QStringList ran;
    // Each step carries the version it brings the schema to; the one at kCurrentVersion is already
    // applied and is skipped, so only two run and migrate returns 2.
    const std::vector<schema::Step> steps{
        {schema::kCurrentVersion, [&](Db&) { ran << "old"; }},
        {schema::kCurrentVersion + 1, [&](Db& d) { ran << "add"; d.exec(QStringLiteral("create table extra (x integer)")); }},
        {schema::kCurrentVersion + 2, [&](Db&) { ran << "more"; }}};
    EXPECT_EQ(schema::migrate(db, steps), 2);
    EXPECT_EQ(ran, (QStringList{"add", "more"}));
    EXPECT_EQ(schema::version(db), schema::kCurrentVersion + 2);
    // The version is now kCurrentVersion + 2, so a second call runs nothing.
    EXPECT_EQ(schema::migrate(db, steps), 0);
    // A failing step leaves the version where it was and changes nothing.
    const std::vector<schema::Step> failing{{schema::kCurrentVersion + 3, [](Db& d) {
        d.exec(QStringLiteral("create table extra2 (x integer)"));
        throw DbError(QStringLiteral("boom"));
    }}};
    // The step's create table is undone along with its failure, as the hasTable check shows, so a
    // step and its version change succeed or fail together.
    EXPECT_THROW(schema::migrate(db, failing), DbError);
    EXPECT_EQ(schema::version(db), schema::kCurrentVersion + 2);
    EXPECT_FALSE(db.hasTable(QStringLiteral("extra2")));
}

TEST(Schema, LeavesForeignDatabasesAlone)
{
    // Shape::Empty has no shelvar_schema table, which reads as version 0.
    TestDb t(TestDb::Shape::Empty);
    EXPECT_EQ(schema::version(t.db()), 0);
    // On such a database migrate runs no step, not even one for version 2, and creates no version
    // table.
    EXPECT_EQ(schema::migrate(t.db(), {{2, [](Db&) { FAIL(); }}}), 0);
    EXPECT_FALSE(t.db().hasTable(QStringLiteral("shelvar_schema")));
}

TEST(Schema, AnOlderCatalogueGainsTheIndexOfClassAndSequenceNumber)
{
    TestDb t;
    Db& db = t.db();
    db.exec(QStringLiteral("drop index 图书_分类号_zch"));
    db.execute(QStringLiteral("update shelvar_schema set version = 2"));
    // With the version set back to 2, each later step runs again and must recreate the dropped
    // index.
    EXPECT_EQ(schema::migrate(db), int(schema::steps().size()) - 1); // every step after 2
    EXPECT_EQ(schema::version(db), schema::kCurrentVersion);
    // It is there: making it again is refused.
    EXPECT_THROW(db.exec(QStringLiteral("create index 图书_分类号_zch on 图书(分类号, zch)")), DbError);
}

TEST(Schema, AnOlderCatalogueGainsTheIndexesOfReservationExpiry)
{
    TestDb t;
    Db& db = t.db();
    db.exec(QStringLiteral("drop index 图书_预定到期时间_编号"));
    db.exec(QStringLiteral("drop index 期刊_预定到期时间_编号"));
    db.execute(QStringLiteral("update shelvar_schema set version = 4"));
    // From version 4, kCurrentVersion - 4 steps run, one for each later version.
    EXPECT_EQ(schema::migrate(db), schema::kCurrentVersion - 4);
    EXPECT_THROW(db.exec(QStringLiteral("create index 图书_预定到期时间_编号 on 图书(预定到期时间, 编号)")), DbError);
    EXPECT_THROW(db.exec(QStringLiteral("create index 期刊_预定到期时间_编号 on 期刊(预定到期时间, 编号)")), DbError);
}

TEST(Schema, AnOlderCatalogueGainsTheSortIndexesThatHoldTheItemNumber)
{
    TestDb t;
    Db& db = t.db();
    // For each table, the columns whose sort index also holds 编号 as its second column.
    const QList<std::pair<QString, QStringList>> sorts{
        {QStringLiteral("图书"),
         {QStringLiteral("条形码"), QStringLiteral("分类号"), QStringLiteral("入库时间"), QStringLiteral("isbn"),
          QStringLiteral("预定到期时间")}},
        {QStringLiteral("期刊"), {QStringLiteral("条形码"), QStringLiteral("入库时间"), QStringLiteral("预定到期时间")}}};
    // The shape before: one index of each column alone.
    for (const auto& [table, columns] : sorts)
        for (const QString& c : columns) {
            // Each two-column index is swapped for a one-column index with the same name minus
            // _编号, the form migrate must replace.
            db.exec(QStringLiteral("drop index %1_%2_编号").arg(table, c));
            db.exec(QStringLiteral("create index %1_%2 on %1(%2)").arg(table, c));
        }
    db.execute(QStringLiteral("update shelvar_schema set version = 5"));
    // Only the steps after version 5 run.
    EXPECT_EQ(schema::migrate(db), schema::kCurrentVersion - 5);
    for (const auto& [table, columns] : sorts)
        for (const QString& c : columns) {
            const std::string which = (table + u' ' + c).toStdString();
            // Creating the two-column index fails because migrate made it, and dropping the
            // one-column index fails because migrate removed it.
            EXPECT_THROW(db.exec(QStringLiteral("create index %1_%2_编号 on %1(%2, 编号)").arg(table, c)), DbError) << which;
            EXPECT_THROW(db.exec(QStringLiteral("drop index %1_%2").arg(table, c)), DbError) << which;
        }
}
