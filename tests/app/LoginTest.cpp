/*
 * Tests Login::logIn and Login::prepare against a TestDb, adding rows to 管理员 with addAdmin. logIn
 * looks up the typed name, checks the password against either a hash or plain stored text, and
 * fills LoginState with the administrator, the rights flags and the 系统设置 values. On success it
 * replaces a plain stored password with a hash. prepare lists the administrator names, warns when
 * the tables have an unexpected shape, and offers the default password only while that password is
 * still stored.
 */
#include "app/Login.h"
#include "config/LoginState.h"
#include "db/Password.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::TestDb;

namespace {

// Inserts an administrator with the fifteen rights columns from qxadmin to qxAddData all set to
// flags and qxModifyStock set on its own; pwd is stored as given, whether hashed or plain.
void addAdmin(Db& db, const QString& name, const QString& pwd, bool flags, bool modifyStock = false)
{
    QVariantList v{name, pwd};
    for (int i = 0; i < 15; ++i)
        v << flags;
    v << modifyStock;
    db.execute(QStringLiteral(
        "insert into 管理员(AdminName, pwd, qxadmin, qxdel, qxbk, qxrd, qxqk, qxwp, qxbkxg, qxrdxg, qxqkxg, "
        "qxDjXg, qxwpxg, qxborrow, qxReturn, qxSysSet, qxAddData, qxModifyStock) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), v);
}

QString storedPwd(Db& db, const QString& name)
{
    return db.scalar(QStringLiteral("select pwd from 管理员 where AdminName = ?"), {name}).toString();
}

} // namespace

TEST(Login, PathsAsATable)
{
    TestDb t;
    Db& db = t.db();
    // The built-in super administrator loses its stock right and qxbk in its row. The cases below
    // then show qxbk forced on again while the stock right is still read from the row.
    db.execute(QStringLiteral("update 管理员 set qxModifyStock = ?, qxbk = ? where AdminName = ?"),
               {false, false, QStringLiteral("超级管理员")});
    addAdmin(db, QStringLiteral("张三"), password::hash(QStringLiteral("pw")), false, true);
    addAdmin(db, QStringLiteral(" 李四 "), password::hash(QStringLiteral("x")), true);
    addAdmin(db, QStringLiteral("超级管理员 "), password::hash(QStringLiteral("s")), false, true);
    addAdmin(db, QStringLiteral("O'Neil \"Q\""), password::hash(QStringLiteral("a'b\"c")), false);
    db.execute(QStringLiteral("insert into 管理员(AdminName) values (?)"), {QStringLiteral("无密码")});

    struct Case {
        const char* name;
        const char* password;
        bool ok;
        const char* admin;      // current administrator after success
        bool allFlags;          // the fourteen flags forced on
        bool modifyStock;
    };
    // Names are matched exactly as typed, and passwords are case-sensitive. A row with no pwd
    // never matches, not even an empty password.
    const Case cases[] = {
        {"超级管理员", "6039", true, "超级管理员", true, false},       // stock right stays as its row says
        {"超级管理员", "6038", false, "", false, false},
        {"张三", "pw", true, "张三", false, true},
        {"张三", "PW", false, "", false, false},
        {"张三 ", "pw", false, "", false, false},                       // looked up as typed
        {" 李四 ", "x", true, "李四", true, false},                      // stored trimmed
        {"超级管理员 ", "s", true, "超级管理员", true, true},            // trimmed name is the super administrator
        {"O'Neil \"Q\"", "a'b\"c", true, "O'Neil \"Q\"", false, false}, // quotes are just text
        {"nobody", "", false, "", false, false},
        {"无密码", "", false, "", false, false},                        // no stored password matches nothing
    };
    for (const Case& c : cases) {
        LoginState s;
        const auto r = Login(db, s).logIn(QString::fromUtf8(c.name), QString::fromUtf8(c.password));
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.ok, c.ok);
        // Every failure returns the same text, so a wrong name and a wrong password cannot be told
        // apart.
        if (!c.ok) {
            EXPECT_EQ(r.message, QStringLiteral("密码不正确!"));
            EXPECT_TRUE(s.currentAdmin.isEmpty());
            continue;
        }
        EXPECT_EQ(s.currentAdmin, QString::fromUtf8(c.admin));
        // The fourteen flags checked here do not include qxDjXg.
        for (bool f : {s.qxadmin, s.qxdel, s.qxbk, s.qxrd, s.qxqk, s.qxwp, s.qxbkxg, s.qxrdxg, s.qxqkxg, s.qxwpxg,
                       s.qxborrow, s.qxreturn, s.qxsysset, s.qxadddata})
            EXPECT_EQ(f, c.allFlags);
        EXPECT_EQ(s.qxModifyStock, c.modifyStock);
    }
}

TEST(Login, ReadsTheLibrarySettings)
{
    TestDb t;
    Db& db = t.db();
    // fromUnits uses 10000 units per yuan here: 50000 reads back as 5 and 1500 as 0.15.
    db.execute(QStringLiteral("update 系统设置 set 图书馆名 = ?, 开户费 = ?, 超期每日罚金 = ?, 启用读者有效期 = ?, a1 = ?, a2 = null"),
               {QStringLiteral("第一中学图书馆"), QVariant::fromValue(Money::fromUnits(50000)),
                QVariant::fromValue(Money::fromUnits(1500)), true, QStringLiteral("语种")});
    LoginState s;
    ASSERT_TRUE(Login(db, s).logIn(QStringLiteral("超级管理员"), QStringLiteral("6039")).ok);
    EXPECT_EQ(s.图书馆名, QStringLiteral("第一中学图书馆"));
    EXPECT_EQ(s.开户费.toString(), QStringLiteral("5"));
    EXPECT_EQ(s.超期每日罚金.toString(), QStringLiteral("0.15"));
    EXPECT_TRUE(s.启用读者有效期);
    EXPECT_FALSE(s.启用租金功能);
    EXPECT_EQ(s.a1, QStringLiteral("语种"));
    EXPECT_EQ(s.a2, QStringLiteral("a2")); // null keeps the default caption
    EXPECT_EQ(s.a3, QStringLiteral("a3"));
}

TEST(Login, PlainLegacyPasswordIsAcceptedOnceAndHashed)
{
    TestDb t;
    Db& db = t.db();
    // The stored pwd is plain text that contains a quote.
    addAdmin(db, QStringLiteral("旧"), QStringLiteral("old'pw"), false);
    LoginState s;
    EXPECT_FALSE(Login(db, s).logIn(QStringLiteral("旧"), QStringLiteral("wrong")).ok);
    EXPECT_EQ(storedPwd(db, QStringLiteral("旧")), QStringLiteral("old'pw")); // a failed try writes nothing
    EXPECT_TRUE(Login(db, s).logIn(QStringLiteral("旧"), QStringLiteral("old'pw")).ok);
    const QString stored = storedPwd(db, QStringLiteral("旧"));
    // The successful login replaced the plain text with a hash, and the same password still
    // matches that hash.
    EXPECT_TRUE(password::isHash(stored));
    EXPECT_TRUE(Login(db, s).logIn(QStringLiteral("旧"), QStringLiteral("old'pw")).ok);
}

TEST(Login, PreparationListsNamesAndPrefillsOnlyTheDefaultPassword)
{
    TestDb t;
    Db& db = t.db();
    addAdmin(db, QStringLiteral("张三"), password::hash(QStringLiteral("pw")), false);
    LoginState s;
    auto p = Login(db, s).prepare();
    EXPECT_TRUE(p.warnings.isEmpty());
    // The super administrator comes first and is the preselected firstName.
    EXPECT_EQ(p.names, (QStringList{QStringLiteral("超级管理员"), QStringLiteral("张三")}));
    EXPECT_EQ(p.firstName, QStringLiteral("超级管理员"));
    EXPECT_EQ(p.passwordPrefill, QStringLiteral("6039"));

    db.execute(QStringLiteral("update 管理员 set pwd = ? where AdminName = ?"),
               {password::hash(QStringLiteral("new")), QStringLiteral("超级管理员")});
    // Once the default is replaced by another hash, nothing is prefilled.
    EXPECT_TRUE(Login(db, s).prepare().passwordPrefill.isEmpty());
    // A legacy plain "6039" still counts as the default.
    db.execute(QStringLiteral("update 管理员 set pwd = ? where AdminName = ?"), {QStringLiteral("6039"), QStringLiteral("超级管理员")});
    EXPECT_EQ(Login(db, s).prepare().passwordPrefill, QStringLiteral("6039"));
}

TEST(Login, ShapeChecksWarnAboutOtherVersions)
{
    {
        // A database with no tables gives both warnings and no names.
        TestDb t(TestDb::Shape::Empty);
        LoginState s;
        const auto p = Login(t.db(), s).prepare();
        EXPECT_EQ(p.warnings, (QStringList{QStringLiteral("请使用对应的版本@!aaa"), QStringLiteral("请使用对应的版本@!bbb")}));
        EXPECT_TRUE(p.names.isEmpty());
    }
    {
        TestDb t(TestDb::Shape::Empty);
        t.db().exec(QStringLiteral("create table 管理员 (AdminName text, pwd text, qxDjXg integer)"));
        LoginState empty;
        EXPECT_TRUE(Login(t.db(), empty).prepare().warnings.isEmpty()); // an empty table is no other version
        t.db().exec(QStringLiteral("drop table 管理员"));
        t.db().exec(QStringLiteral("create table 管理员 (AdminName text, pwd text)"));
        t.db().execute(QStringLiteral("insert into 管理员 values (?, ?)"), {QStringLiteral("超级管理员"), QStringLiteral("6039")});
        LoginState s;
        const auto p = Login(t.db(), s).prepare();
        // A 管理员 table that has rows but no qxDjXg column gives only the second warning, and its
        // names are still listed.
        EXPECT_EQ(p.warnings, QStringList{QStringLiteral("请使用对应的版本@!bbb")});
        EXPECT_EQ(p.names, QStringList{QStringLiteral("超级管理员")});
        // The login itself needs 系统设置: its absence is the database's error, nothing is written.
        EXPECT_THROW(Login(t.db(), s).logIn(QStringLiteral("超级管理员"), QStringLiteral("6039")), DbError);
        // The plain password was not rehashed, so nothing was written before the failure.
        EXPECT_EQ(t.db().scalar(QStringLiteral("select pwd from 管理员")).toString(), QStringLiteral("6039"));
    }
}

TEST(Login, MissingSettingsColumnFailsBeforeThePasswordIsChecked)
{
    TestDb t;
    Db& db = t.db();
    // Dropping one 系统设置 column makes logIn throw even with the right password, and no
    // administrator is set.
    db.exec(QStringLiteral("alter table 系统设置 drop column 启用押金功能"));
    LoginState s;
    EXPECT_THROW(Login(db, s).logIn(QStringLiteral("超级管理员"), QStringLiteral("6039")), DbError);
    EXPECT_TRUE(s.currentAdmin.isEmpty());
}
