/*
 * Drives the database settings window TSetDataFm by clicking its radio buttons and buttons, while
 * a ScriptedPrompt records the messages it shows and hands out queued answers. Each test has a
 * Fixture write an INI text into a temporary directory and load it into a LoginState. The window
 * opens on that state, and afterwards the test rereads the file to see which keys the window
 * wrote. A server connection must pass the test button (Button2) before saving (Button1) or
 * copying (Button4) is enabled. The last two tests need a PostgreSQL server.
 */
#include "config/IniFile.h"
#include "config/LoginState.h"
#include "app/SetDataUt.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDb.h"
#include "db/Db.h"
#include "db/Money.h"
#include "db/Schema.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::ScriptedPrompt;
using shelvar::test::TestDb;

namespace {

// Holds the temporary directory and the state built from the settings file inside it;
// QTemporaryDir deletes the directory when the fixture is destroyed, so the file lasts exactly as
// long as one test.
struct Fixture {
    QTemporaryDir dir;
    LoginState state;
    Fixture(const QByteArray& ini)
    {
        // The path is set before the file is written because value() and the window both go by
        // state.settingsPath.
        state.settingsPath = dir.filePath(QStringLiteral("de.ini"));
        QFile f(state.settingsPath);
        f.open(QIODevice::WriteOnly);
        f.write(ini);
        f.close();
        // Loads the written INI into state so the window opens showing what the file holds.
        state.readSettingsFile(IniFile(state.settingsPath));
    }
    QString value(const char* key) const
    {
        return IniFile(state.settingsPath).value(QStringLiteral("part1"), QString::fromLatin1(key), QStringLiteral("<none>"));
    }
};

} // namespace

TEST(DatabaseSettings, ShowsTheStoredValuesAndGatesSaving)
{
    // With abc=s the window opens on RadioButton2, and the other keys fill the server boxes.
    Fixture f("[part1]\nabc=s\nServerName=srv\nDataBaseName=lib\nUserName=u\nPassWord=p\ncs=old\n");
    ScriptedPrompt prompt;
    TSetDataFm w(f.state);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("数据库设置"));
    EXPECT_TRUE(w.RadioButton2->isChecked());
    EXPECT_TRUE(w.GroupBox1->isEnabled());
    EXPECT_FALSE(w.Button1->isEnabled()); // server settings need a successful test first
    EXPECT_EQ(w.ComboBox1->currentText(), QStringLiteral("srv"));
    EXPECT_EQ(w.Edit2->text(), QStringLiteral("lib"));
    EXPECT_EQ(w.Edit3->text(), QStringLiteral("u"));
    EXPECT_EQ(w.Edit4->text(), QStringLiteral("p"));
    EXPECT_EQ(w.Edit4->echoMode(), QLineEdit::Password);

    // Choosing RadioButton1 enables saving without any test, disables the server group and shrinks
    // the window to 164 pixels high. Choosing RadioButton2 again restores 434 and needs a new
    // successful test.
    w.RadioButton1->click();
    EXPECT_TRUE(w.Button1->isEnabled());
    EXPECT_FALSE(w.GroupBox1->isEnabled());
    EXPECT_EQ(w.height(), 164);
    w.RadioButton2->click();
    EXPECT_FALSE(w.Button1->isEnabled());
    EXPECT_EQ(w.height(), 434);

    // Leaving writes nothing.
    w.Button3->click();
    // Button3 shows exactly one message, and both abc and cs keep their stored values even after
    // the radio buttons were switched.
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("软件重启后生效!")});
    EXPECT_EQ(f.value("abc"), QStringLiteral("s"));
    EXPECT_EQ(f.value("cs"), QStringLiteral("old"));
}

TEST(DatabaseSettings, FailedTestSavesNothing)
{
    // With abc=a the window opens on RadioButton1.
    Fixture f("[part1]\nabc=a\n");
    ScriptedPrompt prompt;
    TSetDataFm w(f.state);
    EXPECT_TRUE(w.RadioButton1->isChecked());
    w.RadioButton2->click();
    // Port 1 on the loopback address is expected to refuse connections, so this case fails without
    // needing a server.
    w.ComboBox1->setEditText(QStringLiteral("127.0.0.1:1"));
    w.Edit2->setText(QStringLiteral("lib"));
    w.Edit3->setText(QStringLiteral("u"));
    w.Edit4->setText(QStringLiteral("p"));
    w.Button2->click();
    ASSERT_EQ(prompt.messages.size(), 2);
    // Button2 first shows the connection string it built from the boxes, then the outcome, so each
    // test adds two messages.
    EXPECT_EQ(prompt.messages[0], QStringLiteral("Provider=PostgreSQL;Password=p;Persist Security Info=True;"
                                                 "User ID=u;Initial Catalog=lib;Data Source=127.0.0.1:1;"));
    EXPECT_EQ(prompt.messages[1], QStringLiteral("连接失败"));
    // A failed test keeps Button1 disabled, and nothing is written to the file.
    EXPECT_FALSE(w.Button1->isEnabled());
    EXPECT_EQ(f.value("abc"), QStringLiteral("a"));
}

TEST(DatabaseSettings, TestAgainstTheServerThenSave)
{
    // Gives server the host, port, database, user and password used below.
    SHELVAR_REQUIRE_POSTGRES(server);
    // csaccess must come through the save unchanged, as the end of the test checks.
    Fixture f("; workstation\n[part1]\nabc=a\ncsaccess=Data Source=book.db\n");
    ScriptedPrompt prompt;
    TSetDataFm w(f.state);
    w.RadioButton2->click();
    // Typed with blanks around: the test uses them as typed, saving trims them.
    const QString host = server->host + u':' + QString::number(server->port);
    w.ComboBox1->setEditText(host);
    w.Edit2->setText(server->database);
    w.Edit3->setText(QStringLiteral(" ") + server->user + QStringLiteral(" "));
    w.Edit4->setText(server->password);
    w.Button2->click();
    // PostgreSQL ignores the blanks of a user name? It does not: the untrimmed test fails.
    ASSERT_EQ(prompt.messages.size(), 2);
    EXPECT_EQ(prompt.messages[1], QStringLiteral("连接失败"));
    // With the exact user name the test passes and enables Button1.
    w.Edit3->setText(server->user);
    w.Button2->click();
    ASSERT_EQ(prompt.messages.size(), 4);
    EXPECT_EQ(prompt.messages[3], QStringLiteral("连接成功!"));
    EXPECT_TRUE(w.Button1->isEnabled());
    // Blanks added after the successful test leave Button1 enabled, and saving stores the name
    // trimmed.
    w.Edit2->setText(QStringLiteral("  ") + server->database + QStringLiteral("  "));
    w.Button1->click();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("软件重启后生效!"));
    EXPECT_EQ(f.value("abc"), QStringLiteral("s"));
    EXPECT_EQ(f.value("ServerName"), host);
    EXPECT_EQ(f.value("DataBaseName"), server->database);
    // cs holds the string DbLocation::serverString builds from the trimmed values, and csaccess
    // keeps the embedded database's string.
    EXPECT_EQ(f.value("cs"), DbLocation::serverString(server->password, server->user, server->database, host));
    EXPECT_EQ(f.value("csaccess"), QStringLiteral("Data Source=book.db"));
    // The saved string opens the server on the next start.
    LoginState next;
    // A fresh LoginState, so the check rests only on what was written to disk.
    next.readSettingsFile(IniFile(f.state.settingsPath));
    EXPECT_NO_THROW(Db::open(*DbLocation::parse(next.connectionString)));
}

TEST(DatabaseSettings, CopiesTheEmbeddedDatabaseToTheServerAndSwitches)
{
    if (!TestDb::onPostgres())
        GTEST_SKIP() << "copies into the server: runs in the PostgreSQL pass";
    Fixture f("[part1]\nabc=a\ncsaccess=Data Source=book.db\n");
    // The source is an SQLite file in the fixture directory, given the schema and one book.
    auto source = Db::open(DbLocation::sqlite(f.dir.filePath(QStringLiteral("book.db"))));
    schema::create(*source);
    source->execute(QStringLiteral("insert into 图书(编号, 名称, 价格) values (?, ?, ?)"),
                    {QStringLiteral("B1"), QStringLiteral("红楼梦"), QVariant::fromValue(Money::fromUnits(125000))});
    TestDb target(TestDb::Shape::Empty);
    const DbLocation& to = target.location();
    ScriptedPrompt prompt;
    // The third argument gives the window a database to copy from.
    TSetDataFm w(f.state, nullptr, source.get());
    EXPECT_FALSE(w.Button4->isEnabled()); // only after a successful test
    w.RadioButton2->click();
    w.ComboBox1->setEditText(to.host + u':' + QString::number(to.port));
    w.Edit2->setText(to.database);
    w.Edit3->setText(to.user);
    w.Edit4->setText(to.password);
    w.Button2->click();
    // Joining all the messages into the failure output shows why the connection test failed.
    ASSERT_TRUE(w.Button4->isEnabled()) << qPrintable(prompt.messages.join(u'|'));
    // Queues a yes for the confirmation Button4 asks before copying.
    prompt.answers.enqueue(true);
    w.Button4->click();
    EXPECT_TRUE(prompt.messages.last().contains(QStringLiteral("已改用服务器数据库"))) << qPrintable(prompt.messages.last());
    EXPECT_EQ(target.db().scalar(QStringLiteral("select 名称 from 图书 where 编号 = 'B1'")).toString(), QStringLiteral("红楼梦"));
    EXPECT_EQ(f.value("abc"), QStringLiteral("s"));
    // After the copy the window has switched to the server: abc becomes s, and cs is the window's
    // own connection string.
    EXPECT_EQ(f.value("cs"), w.connectionString());

    // A second copy into the same database is refused and changes nothing.
    f.state.DbKind = QStringLiteral("s");
    TSetDataFm again(f.state, nullptr, source.get());
    again.Button2->click();
    prompt.answers.enqueue(true);
    again.Button4->click();
    EXPECT_TRUE(prompt.messages.last().contains(QStringLiteral("已经有本系统的数据表"))) << qPrintable(prompt.messages.last());
    // The count stays 1, so the refused copy inserted no second row.
    EXPECT_EQ(target.db().scalar(QStringLiteral("select count(*) from 图书")).toInt(), 1);
}
