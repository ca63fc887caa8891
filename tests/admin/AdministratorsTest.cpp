/*
 * Tests the Administrators model and its two windows against a test database: adding, renaming,
 * rights, deleting and password changes. Results are checked through the stored 管理员 row and
 * through Login, which reads the same rows. New accounts log in with 6039, and the super
 * administrator can neither be renamed nor deleted. The window tests trigger toolbar actions and
 * read ScriptedPrompt's recorded messages and its queued Yes/No answers.
 */
#include "admin/AdminUt.h"
#include "admin/Administrators.h"
#include "admin/ChangePwdUt.h"
#include "app/Login.h"
#include "config/LoginState.h"
#include "db/Password.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDb.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::ScriptedPrompt;
using shelvar::test::TestDb;

namespace {

const QString kSuper = QStringLiteral("超级管理员");

// Builds an account with only the listed right columns set; every other right keeps AdminAccount's
// default.
AdminAccount account(const QString& name, std::initializer_list<const char*> ticked = {})
{
    AdminAccount a;
    a.name = name;
    for (const char* column : ticked)
        a.setRight(QString::fromLatin1(column), true);
    return a;
}

// Counts by the exact stored name, so passing the trimmed name proves that the stored one was
// trimmed.
int adminCount(Db& db, const QString& name)
{
    return db.scalar(QStringLiteral("select count(*) from 管理员 where AdminName = ?"), {name}).toInt();
}

// Returns the raw pwd column, hash or plain text, without going through any password check.
QString storedPwd(Db& db, const QString& name)
{
    return db.scalar(QStringLiteral("select pwd from 管理员 where AdminName = ?"), {name}).toString();
}

} // namespace

TEST(Administrators, NewAdministratorLogsInWithTheDefaultPasswordAndHasNoRight)
{
    TestDb t;
    Administrators admins(t.db());
    // Blanks around the name would keep the login (which trims) from finding it.
    ASSERT_TRUE(admins.add(account(QStringLiteral("  王五 "))).done);
    // Counting by the trimmed name finds exactly one row, so the blanks were stripped before
    // storing.
    EXPECT_EQ(adminCount(t.db(), QStringLiteral("王五")), 1);
    EXPECT_TRUE(password::isHash(storedPwd(t.db(), QStringLiteral("王五"))));
    const auto row = t.db().first(QStringLiteral("select * from 管理员 where AdminName = ?"), {QStringLiteral("王五")});
    for (const char* flag : {"qxadmin", "qxdel", "qxbk", "qxrd", "qxqk", "qxwp", "qxbkxg", "qxrdxg", "qxqkxg", "qxDjXg",
                             "qxwpxg", "qxborrow", "qxReturn", "qxSysSet", "qxAddData", "qxModifyStock"}) {
        // Each of the 16 flag columns, including qxDjXg, which the login check below does not
        // cover, must hold an explicit false.
        EXPECT_FALSE(row->value(QString::fromLatin1(flag)).isNull()) << flag; // stored false, not left empty
        EXPECT_FALSE(row->value(QString::fromLatin1(flag)).toBool()) << flag;
    }

    LoginState state;
    // The new account logs in with 6039 and comes out with every right false.
    ASSERT_TRUE(Login(t.db(), state).logIn(QStringLiteral("王五"), QStringLiteral("6039")).ok);
    EXPECT_EQ(state.currentAdmin, QStringLiteral("王五"));
    for (bool flag : {state.qxadmin, state.qxdel, state.qxbk, state.qxrd, state.qxqk, state.qxwp, state.qxbkxg,
                      state.qxrdxg, state.qxqkxg, state.qxwpxg, state.qxborrow, state.qxreturn, state.qxsysset,
                      state.qxadddata, state.qxModifyStock})
        EXPECT_FALSE(flag);

    // The ticked rights reach the login.
    ASSERT_TRUE(admins.add(account(QStringLiteral("赵六"), {"qxBorrow", "qxModifyStock"})).done);
    LoginState second;
    ASSERT_TRUE(Login(t.db(), second).logIn(QStringLiteral("赵六"), QStringLiteral("6039")).ok);
    EXPECT_TRUE(second.qxborrow);
    EXPECT_TRUE(second.qxModifyStock);
    EXPECT_FALSE(second.qxadmin);
}

TEST(Administrators, NamesAreRequiredTrimmedAndUnique)
{
    TestDb t;
    Administrators admins(t.db());
    ASSERT_TRUE(admins.add(account(QStringLiteral("王五"))).done);
    ASSERT_TRUE(admins.add(account(QStringLiteral("赵六"))).done);
    const QString required = QStringLiteral("用户名必须填写！");
    const QString taken = QStringLiteral("用户名 \"王五\" 已经有了，请换一个用户名。");
    struct Case {
        const char* what;
        AdminOutcome outcome;
        QString message;
    };
    // The cases run while the array is built, in order, each against the database as the earlier
    // ones left it. The taken message quotes the trimmed name, so " 王五" gives the same text. Since
    // none succeeds, only the super administrator, 王五 and 赵六 remain.
    const Case cases[] = {
        {"add empty", admins.add(account(QString())), required},
        {"add blanks", admins.add(account(QStringLiteral("   "))), required},
        {"add taken", admins.add(account(QStringLiteral("王五"))), taken},
        {"add taken with blanks", admins.add(account(QStringLiteral(" 王五"))), taken},
        {"rename to blanks", admins.update(QStringLiteral("赵六"), account(QStringLiteral("  "))), required},
        {"rename to taken", admins.update(QStringLiteral("赵六"), account(QStringLiteral("王五"))), taken},
        {"super administrator", admins.remove(kSuper), QStringLiteral("超级管理员 不能删除！")},
        {"gone meanwhile", admins.update(QStringLiteral("无此人"), account(QStringLiteral("无此人"))),
         QStringLiteral("管理员 \"无此人\" 已经被删除了。")},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.outcome.done) << c.what;
        EXPECT_EQ(c.outcome.message, c.message) << c.what;
    }
    EXPECT_EQ(Administrators(t.db()).names().size(), 3);

    // Keeping one's own name while changing the rights is no clash; a rename carries the password along.
    ASSERT_TRUE(admins.update(QStringLiteral("王五"), account(QStringLiteral("王五"), {"qxRd"})).done);
    EXPECT_TRUE(admins.load(QStringLiteral("王五")).right("qxRd"));
    // This rename trims " 王五五 " and keeps the stored password, as the 6039 login below shows.
    ASSERT_TRUE(admins.update(QStringLiteral("王五"), account(QStringLiteral(" 王五五 "), {"qxRd"})).done);
    EXPECT_EQ(admins.load(QStringLiteral("王五五")).name, QStringLiteral("王五五"));
    LoginState state;
    EXPECT_TRUE(Login(t.db(), state).logIn(QStringLiteral("王五五"), QStringLiteral("6039")).ok);
    EXPECT_TRUE(state.qxrd);
}

TEST(Administrators, SuperAdministratorKeepsItsNameButItsRightsChange)
{
    TestDb t;
    Administrators admins(t.db());
    // Renaming the super administrator still reports done. The name is kept and the rights follow
    // the ticked set, so the unticked qxAdmin reads false.
    ASSERT_TRUE(admins.update(kSuper, account(QStringLiteral("别的名字"), {"qxModifyStock"})).done);
    EXPECT_EQ(adminCount(t.db(), kSuper), 1);
    EXPECT_TRUE(admins.load(kSuper).right("qxModifyStock"));
    EXPECT_FALSE(admins.load(kSuper).right("qxAdmin"));
    EXPECT_EQ(admins.names(), QStringList{kSuper});
}

TEST(Administrators, PasswordChangePaths)
{
    TestDb t;
    Db& db = t.db();
    Administrators admins(db);
    ASSERT_TRUE(admins.add(account(QStringLiteral("王五"))).done);
    // A row still holding plain text (an older program's) is checked as it is.
    db.execute(QStringLiteral("insert into 管理员(AdminName, pwd) values (?, ?)"), {QStringLiteral("旧账号"), QStringLiteral("abc")});
    // A row with no pwd at all: even an empty old password does not match it (the fourth case).
    db.execute(QStringLiteral("insert into 管理员(AdminName) values (?)"), {QStringLiteral("无密码")});
    struct Case {
        const char* name;
        const char* oldPwd;
        const char* newPwd;
        const char* confirmation;
        const char* message;
    };
    // Cases run in order against shared rows, so after the fifth changes 王五's password, the
    // sixth's 6039 fails. An unknown name gets the same wrong-old-password text rather than a
    // not-found one. The quotes in the fifth case check that such characters are stored and
    // matched as typed.
    const Case cases[] = {
        {"王五", "6038", "x", "x", "旧密码输入错误！"},
        {"王五", "6039", "x", "y", "两次输入的新密码不一致！"},
        {"无此人", "6039", "x", "x", "旧密码输入错误！"},
        {"无密码", "", "x", "x", "旧密码输入错误！"},
        {"王五", "6039", "新'密\"码", "新'密\"码", "修改成功！"},
        {"王五", "6039", "y", "y", "旧密码输入错误！"}, // the old one is gone
        {"旧账号", "abc", "", "", "修改成功！"},         // an empty new password is allowed
    };
    for (const Case& c : cases) {
        const AdminOutcome o = admins.changePassword(QString::fromUtf8(c.name), QString::fromUtf8(c.oldPwd),
                                                     QString::fromUtf8(c.newPwd), QString::fromUtf8(c.confirmation));
        EXPECT_EQ(o.message, QString::fromUtf8(c.message)) << c.name << " " << c.oldPwd;
        // done is true exactly when the message is the success text.
        EXPECT_EQ(o.done, QString::fromUtf8(c.message) == QStringLiteral("修改成功！"));
    }
    // After the change 王五's pwd is a hash again. The plain-text row's empty new password is
    // accepted at login below.
    EXPECT_TRUE(password::isHash(storedPwd(db, QStringLiteral("王五"))));
    LoginState state;
    EXPECT_TRUE(Login(db, state).logIn(QStringLiteral("王五"), QStringLiteral("新'密\"码")).ok);
    EXPECT_FALSE(Login(db, state).logIn(QStringLiteral("王五"), QStringLiteral("6039")).ok);
    EXPECT_TRUE(Login(db, state).logIn(QStringLiteral("旧账号"), QString()).ok);
}

TEST(Administrators, SuperAdministratorsNewPasswordEndsThePrefill)
{
    TestDb t;
    LoginState state;
    // The prefill is 6039 on a fresh database and is empty once the super administrator's password
    // has changed.
    EXPECT_EQ(Login(t.db(), state).prepare().passwordPrefill, QStringLiteral("6039"));
    ASSERT_TRUE(Administrators(t.db()).changePassword(kSuper, QStringLiteral("6039"), QStringLiteral("s3"), QStringLiteral("s3")).done);
    EXPECT_EQ(Login(t.db(), state).prepare().passwordPrefill, QString());
}

TEST(AdminWindow, AddsEditsCancelsAndDeletes)
{
    TestDb t;
    ScriptedPrompt prompt;
    TAdminFm w(t.db());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("系统管理员权限设置"));
    ASSERT_EQ(w.permissionBoxes.size(), 13);
    EXPECT_EQ(w.permissionBox(QStringLiteral("qxAdmin"))->text(), QStringLiteral("管理员设置管理"));
    // Browsing: the super administrator shown, nothing editable.
    EXPECT_EQ(w.DBEdit1->text(), kSuper);
    EXPECT_FALSE(w.DBEdit1->isEnabled());
    EXPECT_FALSE(w.GroupBox2->isEnabled());
    EXPECT_FALSE(w.ToolButton5->isEnabled());
    EXPECT_FALSE(w.ToolButton4->isEnabled());

    // 添加, then 保存 without a name: the message, still editing.
    w.ToolButton1->trigger();
    EXPECT_TRUE(w.DBEdit1->isEnabled());
    EXPECT_TRUE(w.GroupBox2->isEnabled());
    EXPECT_FALSE(w.ToolButton1->isEnabled());
    EXPECT_FALSE(w.ToolButton2->isEnabled());
    EXPECT_FALSE(w.ToolButton3->isEnabled());
    EXPECT_TRUE(w.permissionBox(QStringLiteral("qxAdmin")) && !w.permissionBox(QStringLiteral("qxAdmin"))->isChecked());
    // ToolButton5 saves. With an empty name it shows the required message and the form stays in
    // editing mode.
    w.ToolButton5->trigger();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("用户名必须填写！"));
    EXPECT_TRUE(w.editing());

    // A taken name: told so, and the form keeps what was typed.
    w.DBEdit1->setText(kSuper);
    w.permissionBox(QStringLiteral("qxBorrow"))->setChecked(true);
    w.ToolButton5->trigger();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("用户名 \"超级管理员\" 已经有了，请换一个用户名。"));
    EXPECT_TRUE(w.editing());
    EXPECT_EQ(w.DBEdit1->text(), kSuper);
    EXPECT_TRUE(w.permissionBox(QStringLiteral("qxBorrow"))->isChecked());

    w.DBEdit1->setText(QStringLiteral("王五"));
    w.ToolButton5->trigger();
    EXPECT_FALSE(w.editing());
    EXPECT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_EQ(w.DBGrid1->value(QStringLiteral("AdminName")).toString(), QStringLiteral("王五"));
    EXPECT_TRUE(Administrators(t.db()).load(QStringLiteral("王五")).right("qxborrow"));
    EXPECT_FALSE(Administrators(t.db()).load(QStringLiteral("王五")).right("qxAdmin"));

    // 添加 then 取消: no row, the list's row shown again.
    w.ToolButton1->trigger();
    w.DBEdit1->setText(QStringLiteral("不要的"));
    w.ToolButton4->trigger();
    EXPECT_EQ(adminCount(t.db(), QStringLiteral("不要的")), 0);
    // Cancel puts the current list row back into the form: 王五, with qxBorrow ticked.
    EXPECT_EQ(w.DBEdit1->text(), QStringLiteral("王五"));
    EXPECT_TRUE(w.permissionBox(QStringLiteral("qxBorrow"))->isChecked());

    // 修改 of the super administrator: its name stays locked, its rights change.
    ASSERT_TRUE(w.DBGrid1->setCurrentByKey(kSuper));
    w.ToolButton2->trigger();
    EXPECT_FALSE(w.DBEdit1->isEnabled());
    EXPECT_TRUE(w.GroupBox2->isEnabled());
    w.permissionBox(QStringLiteral("qxModifyStock"))->setChecked(true);
    w.ToolButton5->trigger();
    EXPECT_FALSE(w.editing());
    EXPECT_TRUE(Administrators(t.db()).load(kSuper).right("qxModifyStock"));

    // 删除: the super administrator never; another after Yes only.
    const int before = prompt.messages.size();
    // The super administrator is still current after the edit, so 删除 shows the refusal without
    // asking and uses no answer. For 王五, No keeps the row and Yes deletes it. Both questions read
    // the same text, with a blank before the name.
    w.ToolButton3->trigger();
    ASSERT_TRUE(w.DBGrid1->setCurrentByKey(QStringLiteral("王五")));
    prompt.answers << false << true;
    w.ToolButton3->trigger();
    EXPECT_EQ(adminCount(t.db(), QStringLiteral("王五")), 1);
    w.ToolButton3->trigger();
    EXPECT_EQ(prompt.messages.mid(before), (QStringList{QStringLiteral("超级管理员 不能删除！"), QStringLiteral("您是否要删除\" 王五\""),
                                                        QStringLiteral("您是否要删除\" 王五\"")}));
    EXPECT_EQ(adminCount(t.db(), QStringLiteral("王五")), 0);
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);
}

TEST(ChangePasswordWindow, TellsEachOutcomeAndClosesWhenChanged)
{
    TestDb t;
    LoginState state;
    state.currentAdmin = kSuper;
    ScriptedPrompt prompt;
    TChangePwdFm w(t.db(), state);
    // Shown so that isVisible can tell whether the window closed itself after a successful change.
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("修改密码"));
    EXPECT_EQ(w.Label4->text(), kSuper);
    EXPECT_EQ(w.Edit1->echoMode(), QLineEdit::Password);
    w.Edit1->setText(QStringLiteral("6039"));
    w.Edit2->setText(QStringLiteral("a"));
    w.Edit3->setText(QStringLiteral("b"));
    w.Button1->click();
    // A mismatched confirmation keeps the window open. 6039 is the super administrator's starting
    // password, as the prefill test shows.
    EXPECT_TRUE(w.isVisible());
    w.Edit3->setText(QStringLiteral("a"));
    w.Button1->click();
    EXPECT_EQ(prompt.messages, (QStringList{QStringLiteral("两次输入的新密码不一致！"), QStringLiteral("修改成功！")}));
    EXPECT_FALSE(w.isVisible());
    // Checks the stored value with password::matches rather than comparing it as text.
    EXPECT_TRUE(password::matches(storedPwd(t.db(), kSuper), QStringLiteral("a")));
}
