/*
 * Tests the TLoginFm window from its de.ini through FormShow to logging in, taking messages and
 * yes/no answers from a ScriptedPrompt. FormShow reads the settings and opens the database, then
 * either fills the administrator list or reports the failure. When the connection settings are at
 * fault, it also opens TSetDataFm through the WindowRegistry. The default-password check runs off
 * the interface thread, so tests wait for it with QTest::qWaitFor or waitForDefaultPasswordCheck.
 * A successful click on Button1 calls onLoggedIn and hides the window.
 */
#include "app/LoginUt.h"
#include "app/SetDataUt.h"
#include "db/Gbk.h"
#include "db/Schema.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDb.h"
#include "widgets/WindowRegistry.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::ScriptedPrompt;
using shelvar::test::TestDb;

namespace {

// Writes a de.ini with softname 测试馆, putting the connection string under cs for kind s and under
// csaccess otherwise, the same keys LoginState reads.
QString writeIni(const QString& dir, const QString& connectionString, const QString& kind = QStringLiteral("a"))
{
    const QString path = QDir(dir).filePath(QStringLiteral("de.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const QString key = kind == QLatin1String("s") ? QStringLiteral("cs") : QStringLiteral("csaccess");
    f.write(QStringLiteral("[part1]\nabc=%1\n%2=%3\nsoftname=测试馆\n").arg(kind, key, connectionString).toUtf8());
    return path;
}

} // namespace

TEST(LoginWindow, ListsAdministratorsAndLogsIn)
{
    TestDb t;
    QTemporaryDir dir;
    // The kind follows the engine TestDb runs on, so the same test covers the embedded file and
    // PostgreSQL.
    const QString kind = t.location().kind == DbEngine::Postgres ? QStringLiteral("s") : QStringLiteral("a");
    WindowRegistry registry;
    ScriptedPrompt prompt;
    TLoginFm login(writeIni(dir.path(), t.connectionString(), kind), registry);
    EXPECT_EQ(login.Label1->text(), QStringLiteral("测试馆"));
    EXPECT_EQ(login.windowTitle(), QStringLiteral("登录"));
    login.FormShow();
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_EQ(login.ComboBox1->currentText(), QStringLiteral("超级管理员"));
    // The default password is checked off the interface thread and filled in when known.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !login.Edit1->text().isEmpty(); }, 10000));
    EXPECT_EQ(login.Edit1->text(), QStringLiteral("6039"));

    int calls = 0;
    login.onLoggedIn = [&](Db&, LoginState& s) {
        ++calls;
        EXPECT_EQ(s.currentAdmin, QStringLiteral("超级管理员"));
    };
    login.show();
    // A wrong password shows the message, does not call onLoggedIn, and leaves the typed text
    // selected.
    login.Edit1->setText(QStringLiteral("bad"));
    login.Button1->click();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("密码不正确!")});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(login.Edit1->selectedText(), QStringLiteral("bad")); // ready to type again
    login.Edit1->setText(QStringLiteral("6039"));
    login.Button1->click();
    EXPECT_EQ(calls, 1);
    // The right password calls onLoggedIn once with the logged-in state and hides the window.
    EXPECT_FALSE(login.isVisible());
}

TEST(LoginWindow, MissingDatabaseFileIsNamedAndCanBeCreated)
{
    if (TestDb::onPostgres())
        GTEST_SKIP() << "the embedded database file only";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("book.db"));
    WindowRegistry registry;
    {
        ScriptedPrompt prompt;
        // Declining to create the missing file gives two messages: the first names the file with
        // native separators, the second reports the failed connection, and then the settings
        // window opens.
        prompt.answers << false;
        TLoginFm login(writeIni(dir.path(), QStringLiteral("Data Source=") + file), registry);
        login.FormShow();
        ASSERT_EQ(prompt.messages.size(), 2);
        EXPECT_TRUE(prompt.messages[0].contains(QDir::toNativeSeparators(file))) << qPrintable(prompt.messages[0]);
        EXPECT_EQ(prompt.messages[1], QStringLiteral("数据库连接失败,请选择数据库."));
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(login.ComboBox1->count(), 0);
        ASSERT_NE(registry.find<TSetDataFm>(), nullptr); // the settings window is offered
        registry.find<TSetDataFm>()->close();
    }
    {
        ScriptedPrompt prompt;
        // Accepting creates the file, fills the list and still runs the default-password check.
        prompt.answers << true;
        TLoginFm login(writeIni(dir.path(), QStringLiteral("Data Source=") + file), registry);
        login.FormShow();
        EXPECT_EQ(prompt.messages.size(), 1);
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(login.ComboBox1->currentText(), QStringLiteral("超级管理员"));
        login.waitForDefaultPasswordCheck();
        EXPECT_EQ(login.Edit1->text(), QStringLiteral("6039"));
    }
}

TEST(LoginWindow, MissingSettingsFileIsNamed)
{
    QTemporaryDir dir;
    WindowRegistry registry;
    ScriptedPrompt prompt;
    const QString path = dir.filePath(QStringLiteral("de.ini"));
    TLoginFm login(path, registry);
    login.FormShow();
    ASSERT_EQ(prompt.messages.size(), 2);
    // The first message names the path of the missing de.ini.
    EXPECT_TRUE(prompt.messages[0].contains(path));
    EXPECT_EQ(prompt.messages[1], QStringLiteral("数据库连接失败,请选择数据库."));
    EXPECT_FALSE(QFile::exists(path)); // nothing written
    delete registry.find<TSetDataFm>();
}

TEST(LoginWindow, UnusableConnectionOpensTheSettingsWindow)
{
    QTemporaryDir dir;
    WindowRegistry registry;
    // A connection string of 0 and a server string that cannot be reached each give only the
    // failure message and the settings window, with no names listed.
    for (const QString& cs : {QStringLiteral("0"),
                              DbLocation::serverString(QStringLiteral("x"), QStringLiteral("u"),
                                                           QStringLiteral("d"), QStringLiteral("127.0.0.1:1"))}) {
        ScriptedPrompt prompt;
        TLoginFm login(writeIni(dir.path(), cs, cs == QLatin1String("0") ? QStringLiteral("a") : QStringLiteral("s")), registry);
        login.FormShow();
        EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("数据库连接失败,请选择数据库.")});
        EXPECT_EQ(login.ComboBox1->count(), 0);
        TSetDataFm* settings = registry.find<TSetDataFm>();
        ASSERT_NE(settings, nullptr);
        delete settings;
    }
}

// A de.ini of the old program names a database this program cannot open: the
// operator is told what it is and gets the settings window; nothing is created.
TEST(LoginWindow, OldProgramsSettingsAreExplainedNotTakenForAFile)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The working directory is moved into the temporary one, so a file named by a relative path
    // would land there and be caught by the final check.
    QDir::setCurrent(dir.path());
    WindowRegistry registry;
    struct Case {
        const char* name;
        QByteArray ini;       // GBK, as the old program wrote it
        QStringList mentions; // what the message must name
    };
    // Each message must name the provider or file it found; the Access case must also name the
    // expected book.db, mdb-export and the csaccess key to change.
    const Case cases[] = {
        {"sql server", gbk::encode(QStringLiteral(
             "[part1]\r\nabc=s\r\ncsaccess=Provider=Microsoft.Jet.OLEDB.4.0;Data Source=book.mdb\r\n"
             "cs=Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Initial Catalog=tsgl;"
             "Data Source=LIBSRV;\r\nsoftname=小学图书馆\r\n")),
         {"SQLOLEDB.1", "LIBSRV", "PostgreSQL"}},
        {"access", gbk::encode(QStringLiteral(
             "[part1]\r\nabc=a\r\ncsaccess=Provider=Microsoft.Jet.OLEDB.4.0;Data Source=book.mdb;"
             "Persist Security Info=False\r\nsoftname=小学图书馆\r\n")),
         {"book.mdb", "book.db", "mdb-export", "csaccess"}},
        {"unknown provider", QByteArray("[part1]\r\nabc=s\r\ncs=Provider=OraOLEDB.Oracle;Data Source=ORCL;\r\n"),
         {"OraOLEDB.Oracle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(dir.filePath(QStringLiteral("de.ini")));
        // Each case overwrites the same de.ini.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.ini);
        f.close();
        ScriptedPrompt prompt;
        TLoginFm login(f.fileName(), registry);
        login.FormShow();
        ASSERT_EQ(prompt.messages.size(), 1) << prompt.messages.join(u'|').toStdString();
        for (const QString& m : c.mentions)
            EXPECT_TRUE(prompt.messages[0].contains(m)) << prompt.messages[0].toStdString();
        EXPECT_EQ(login.ComboBox1->count(), 0);
        TSetDataFm* settings = registry.find<TSetDataFm>();
        ASSERT_NE(settings, nullptr);
        delete settings;
        // Only de.ini remains, so nothing was created from the old settings.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("de.ini")});
    }
    QDir::setCurrent(previous);
}

// The connection works but the upgrade cannot run: its own reason, no settings window.
TEST(LoginWindow, ADatabaseNewerThanTheProgramIsRefusedWithItsReason)
{
    TestDb t;
    // Setting the stored schema version one past the program's lets the connection succeed but
    // makes the upgrade refuse.
    t.db().execute(QStringLiteral("update shelvar_schema set version = ?"), {schema::kCurrentVersion + 1});
    QTemporaryDir dir;
    const QString kind = t.location().kind == DbEngine::Postgres ? QStringLiteral("s") : QStringLiteral("a");
    WindowRegistry registry;
    ScriptedPrompt prompt;
    TLoginFm login(writeIni(dir.path(), t.connectionString(), kind), registry);
    login.FormShow();
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("较新版本的程序"))) << prompt.messages[0].toStdString();
    EXPECT_EQ(registry.find<TSetDataFm>(), nullptr);
    // Clicking 确定 afterwards repeats the same refusal instead of trying to log in.
    login.Button1->click();
    EXPECT_EQ(prompt.messages.last(), prompt.messages.first());
}

// A password typed before the default-password check ends is kept, and 确定
// right away logs in with the default filled in.
TEST(LoginWindow, TheDefaultPasswordCheckNeverOverwritesTyping)
{
    TestDb t;
    QTemporaryDir dir;
    const QString kind = t.location().kind == DbEngine::Postgres ? QStringLiteral("s") : QStringLiteral("a");
    WindowRegistry registry;
    ScriptedPrompt prompt;
    {
        TLoginFm login(writeIni(dir.path(), t.connectionString(), kind), registry);
        login.FormShow();
        login.Edit1->setText(QStringLiteral("typed"));
        login.waitForDefaultPasswordCheck();
        // The extra wait lets any queued update from the check run before the text is compared.
        QTest::qWait(50);
        EXPECT_EQ(login.Edit1->text(), QStringLiteral("typed"));
    }
    TLoginFm login(writeIni(dir.path(), t.connectionString(), kind), registry);
    bool loggedIn = false;
    login.onLoggedIn = [&](Db&, LoginState&) { loggedIn = true; };
    login.FormShow();
    // Clicking without any wait must still log in; if it does not, the messages are printed.
    login.Button1->click();
    EXPECT_TRUE(loggedIn) << prompt.messages.join(u'|').toStdString();
}
