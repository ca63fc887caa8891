/*
 * Exercises the main window against a fresh database. It covers which commands and tool buttons
 * each right enables, how commands refuse without a right, the captions taken from the login
 * state, the exit confirmation, single-instance windows, the desktop tools and the overdue
 * reminder. MainFixture builds a TMainFm over its own TestDb, registry and fixed clock. everyRight
 * sets a list of rights, and tests clear one flag to see its effect. ScriptedPrompt objects made
 * inside a test log the messages and supply the Yes/No answers.
 */
#include "admin/AdminLogUt.h"
#include "config/LoginState.h"
#include "app/SetDataUt.h"
#include "catalogue/BkAddUt.h"
#include "catalogue/BkSearchUt.h"
#include "catalogue/BkTuiJianUt.h"
#include "circulation/DueRecordUt.h"
#include "maintenance/BackUpAccessUt.h"
#include "maintenance/BatchDataUt.h"
#include "maintenance/CleanDataUt.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDb.h"
#include "readers/RdChongZhiUt.h"
#include "ui/main/AboutUt.h"
#include "ui/main/DesktopTools.h"
#include "ui/main/MainUt.h"
#include "widgets/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::ScriptedPrompt;
using shelvar::test::TestDb;

namespace {

// Starts from a default state and sets the fifteen listed flags, so a test can clear a single one
// to isolate it; any flag not in the list keeps its default.
LoginState everyRight()
{
    LoginState s;
    s.currentAdmin = QStringLiteral("张三");
    for (bool* f : {&s.qxadmin, &s.qxdel, &s.qxbk, &s.qxrd, &s.qxqk, &s.qxwp, &s.qxbkxg, &s.qxrdxg, &s.qxqkxg,
                    &s.qxwpxg, &s.qxborrow, &s.qxreturn, &s.qxsysset, &s.qxadddata, &s.qxModifyStock})
        *f = true;
    return s;
}

// The main window is built in the constructor body, after the database, state, registry and clock
// exist. Members are destroyed in reverse order, so the window goes before the things it was
// given.
struct MainFixture {
    TestDb t;
    LoginState state;
    WindowRegistry registry;
    FixedClock clock{test::testNow()};
    std::unique_ptr<TMainFm> w;
    // The state is moved into the fixture, so the window is given a state that lives as long as
    // the fixture.
    explicit MainFixture(LoginState s) : state(std::move(s))
    {
        w = std::make_unique<TMainFm>(t.db(), state, registry, clock);
    }
    bool enabled(const char* name) const
    {
        // A missing command fails the expectation and counts as disabled instead of dereferencing
        // null.
        QAction* a = w->command(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a && a->isEnabled();
    }
};

} // namespace

TEST(MainWindow, PermissionGatingAsATable)
{
    struct Case {
        // A pointer to a LoginState member, so one table row can switch off any right through
        // s.*flag.
        bool LoginState::*flag;
        std::vector<const char*> disabled; // commands and tool buttons the missing flag disables
    };
    // Each row clears one right and lists what must turn off. For example, clearing qxborrow
    // disables N28, N38 and ToolButton1, while N29 and ToolButton2 keep their state.
    const Case cases[] = {
        {&LoginState::qxborrow, {"N28", "N38", "ToolButton1"}},
        {&LoginState::qxreturn, {"N29", "ToolButton2"}},
        {&LoginState::qxbk, {"N11", "ToolButton3"}},
        {&LoginState::qxrd, {"N23", "ToolButton4"}},
        {&LoginState::qxadddata, {"N25", "N26", "N31"}},
        {&LoginState::qxqk, {"N30"}},
        {&LoginState::qxsysset, {"ToolButton5"}},
    };
    // Every row builds two windows: one with all rights as the reference, and one with that row's
    // right cleared.
    for (const Case& c : cases) {
        LoginState s = everyRight();
        MainFixture all(s);
        s.*c.flag = false;
        MainFixture f(s);
        for (const char* name : c.disabled)
            EXPECT_FALSE(f.enabled(name)) << name;
        // Everything else keeps the state it has with every right.
        for (QAction* a : all.w->findChildren<QAction*>()) {
            // Unnamed actions and the row's own list are skipped; every other named action must
            // match the reference, so one right affects only its listed commands.
            if (a->objectName().isEmpty() || std::find_if(c.disabled.begin(), c.disabled.end(), [&](const char* n) {
                    return a->objectName() == QLatin1String(n);
                }) != c.disabled.end())
                continue;
            // The name is looked up again in the other window, so an action missing there also
            // fails through enabled.
            EXPECT_EQ(f.enabled(a->objectName().toLatin1().constData()), a->isEnabled()) << qPrintable(a->objectName());
        }
    }
    // Without the system right the whole menu is off, whatever qxadmin says.
    LoginState s = everyRight();
    s.qxsysset = false;
    MainFixture f(s);
    EXPECT_FALSE(f.w->menu(QStringLiteral("N2"))->isEnabled());
    MainFixture g(everyRight());
    EXPECT_TRUE(g.w->menu(QStringLiteral("N2"))->isEnabled());
    EXPECT_TRUE(g.enabled("N47"));
    // The MARC import is shown and reachable (a hidden action would also be disabled).
    EXPECT_TRUE(g.w->command(QStringLiteral("marc1"))->isVisible());
    EXPECT_TRUE(g.enabled("marc1"));
    // The lending and returning commands carry F5 and F6, the keys that also move between those
    // two windows.
    EXPECT_EQ(g.w->command(QStringLiteral("N28"))->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(g.w->command(QStringLiteral("N29"))->shortcut(), QKeySequence(Qt::Key_F6));
}

TEST(MainWindow, AdministratorCommandsAnswerWithoutTheRight)
{
    LoginState s = everyRight();
    s.qxadmin = false;
    MainFixture f(s);
    // Made after the clerk's window, so only messages from the triggers are logged.
    ScriptedPrompt prompt;
    // The command stays enabled without the right and refuses with a message when run.
    EXPECT_TRUE(f.enabled("N53"));
    f.w->command(QStringLiteral("N53"))->trigger();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("没有权限!")});
    EXPECT_EQ(f.registry.find<TAdminLogFm>(), nullptr);
    MainFixture admin(everyRight());
    admin.w->command(QStringLiteral("N53"))->trigger();
    EXPECT_NE(admin.registry.find<TAdminLogFm>(), nullptr);
    // The administrator's run adds nothing, leaving the clerk's refusal as the only message.
    EXPECT_EQ(prompt.messages.size(), 1);
}

TEST(MainWindow, CaptionsAndStatusTextsComeFromTheLoginState)
{
    LoginState s = everyRight();
    s.softname = QStringLiteral("实验中学图书馆");
    s.tel = QStringLiteral("010-1234");
    s.company = QStringLiteral("实验中学");
    s.web = QStringLiteral("lib.example");
    s.a1 = QStringLiteral("语种");
    MainFixture f(s);
    EXPECT_EQ(f.w->windowTitle(), QStringLiteral("实验中学图书馆"));
    EXPECT_EQ(f.w->StatusPanel1->text(), QStringLiteral("实验中学图书馆"));
    EXPECT_EQ(f.w->StatusPanel2->text(), QStringLiteral("010-1234"));
    // Company and web address share the third panel, joined by one space.
    EXPECT_EQ(f.w->StatusPanel3->text(), QStringLiteral("实验中学 lib.example"));
    EXPECT_EQ(f.w->Label1->text(), QStringLiteral("  当前管理员:张三"));
    // With the default DbKind the label reports SQLite; setting it to s below switches the label
    // to PostgreSQL.
    EXPECT_EQ(f.w->Label2->text(), QStringLiteral("  当前数据库是: SQLite"));
    EXPECT_EQ(f.w->command(QStringLiteral("N21"))->text(), QStringLiteral("语种设置"));
    EXPECT_EQ(f.w->command(QStringLiteral("a21"))->text(), QStringLiteral("a2设置"));
    EXPECT_EQ(f.w->command(QStringLiteral("N28"))->text(), QStringLiteral("借    阅"));
    EXPECT_EQ(f.w->command(QStringLiteral("ToolButton1"))->text(), QStringLiteral("借阅[F5]"));

    // A server kind also changes how N49 backs up, checked next.
    s.DbKind = QStringLiteral("s");
    MainFixture server(s);
    EXPECT_EQ(server.w->Label2->text(), QStringLiteral("  当前系统是: PostgreSQL"));
    ScriptedPrompt prompt;
    server.w->command(QStringLiteral("N49"))->trigger();
    // The server is backed up through pg_dump where it is installed, else the operator is sent to its tools.
    if (Backup::findPgDump().isEmpty()) {
        ASSERT_EQ(prompt.messages.size(), 1);
        EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("备份")));
    } else {
        EXPECT_EQ(prompt.messages, QStringList{});
        EXPECT_NE(server.registry.find<TBackUpAccessFm>(), nullptr);
    }
}

TEST(MainWindow, MaintenanceCommandsOpenTheirWindows)
{
    MainFixture f(everyRight());
    // With every right, N49, N39 and N56 each open their window straight away.
    f.w->command(QStringLiteral("N49"))->trigger();
    EXPECT_NE(f.registry.find<TBackUpAccessFm>(), nullptr);
    f.w->command(QStringLiteral("N39"))->trigger();
    EXPECT_NE(f.registry.find<TCleanDataFm>(), nullptr);
    f.w->command(QStringLiteral("N56"))->trigger();
    EXPECT_NE(f.registry.find<TBatchDataFm>(), nullptr);

    LoginState s = everyRight();
    s.qxadmin = false;
    MainFixture clerk(s);
    ScriptedPrompt prompt;
    // Without qxadmin, N56 refuses with the same 没有权限! message that N53 gives.
    clerk.w->command(QStringLiteral("N56"))->trigger();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("没有权限!")});
    EXPECT_EQ(clerk.registry.find<TBatchDataFm>(), nullptr);
}

TEST(MainWindow, LeavingAsksBothWays)
{
    MainFixture f(everyRight());
    // The window is shown so that isVisible tells whether leaving went ahead.
    f.w->show();
    // Counting closed checks that the signal fires only once leaving is confirmed.
    QSignalSpy closed(f.w.get(), &TMainFm::closed);
    ScriptedPrompt prompt;
    // Each answer is queued just before the request that uses it; false is No and keeps the window
    // open.
    prompt.answers << false;
    f.w->command(QStringLiteral("N7"))->trigger();
    EXPECT_TRUE(f.w->isVisible());
    prompt.answers << false;
    // The close box asks the same question, with the same title, as the menu command.
    f.w->close(); // the close box
    EXPECT_TRUE(f.w->isVisible());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(prompt.messages, (QStringList{QStringLiteral("确认要退出吗?"), QStringLiteral("确认要退出吗?")}));
    EXPECT_EQ(prompt.titles, (QStringList{QStringLiteral("请确认"), QStringLiteral("请确认")}));
    prompt.answers << true;
    // A Yes here hides the window and emits closed once.
    f.w->command(QStringLiteral("ToolButton7"))->trigger(); // the tool bar's 退出
    EXPECT_FALSE(f.w->isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(prompt.messages.size(), 3); // asked once, not again by the close itself
}

TEST(MainWindow, OneInstancePerWindowAndTheAboutBox)
{
    LoginState s = everyRight();
    s.softname = QStringLiteral("馆");
    s.Memo = QStringLiteral("简介");
    MainFixture f(s);
    // Triggering N20 twice still leaves one About window among the main window's children.
    f.w->command(QStringLiteral("N20"))->trigger();
    f.w->command(QStringLiteral("N20"))->trigger();
    EXPECT_EQ(f.w->findChildren<TAboutFm*>().size(), 1);
    TAboutFm* about = f.registry.find<TAboutFm>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("关于"));
    EXPECT_EQ(about->softname->text(), QStringLiteral("馆"));
    EXPECT_EQ(about->Memo->toPlainText(), QStringLiteral("简介"));
    EXPECT_EQ(about->dbKind->text(), QStringLiteral("当前数据库是:SQLite"));
    // Button1 closes the box; deletion is deferred, so posted DeferredDelete events are handled
    // before the registry is asked.
    about->Button1->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.registry.find<TAboutFm>(), nullptr); // freed and forgotten when closed
    f.w->command(QStringLiteral("N47"))->trigger();
    EXPECT_NE(f.registry.find<TSetDataFm>(), nullptr);
    f.w->command(QStringLiteral("N25"))->trigger();
    EXPECT_NE(f.registry.find<TBkAddFm>(), nullptr);
    f.w->command(QStringLiteral("N11"))->trigger();
    auto* books = f.registry.find<TBkSearchFm>();
    ASSERT_NE(books, nullptr);
    // The book list opens maximized.
    EXPECT_TRUE(books->isMaximized());
    // A book entered from the main window's command shows in the open list.
    ScriptedPrompt prompt;
    auto* entry = f.registry.find<TBkAddFm>();
    entry->Edit1->setText(QStringLiteral("M1"));
    entry->Edit3->setText(QStringLiteral("9787302123456"));
    entry->Edit2->setPlainText(QStringLiteral("主窗口录入的书"));
    entry->Button1->click();
    // locate finds M1 in the 编号 column, so the saved book reached the list that was already open,
    // without reopening it.
    EXPECT_TRUE(books->grid->locate(QStringLiteral("编号"), QStringLiteral("M1")));
    f.w->command(QStringLiteral("BS1"))->trigger();
    EXPECT_NE(f.registry.find<TBkTuiJianFm>(), nullptr);
}

TEST(MainWindow, ToolsSayWhenNoProgramIsInstalled)
{
    MainFixture f(everyRight());
    // Both hooks are replaceable function objects; the originals are kept here and put back at the
    // end, so later tests see the real ones.
    const auto find = DesktopTools::findProgram;
    const auto start = DesktopTools::startProgram;
    QStringList started;
    // Starting only records the path, so no program is launched.
    DesktopTools::startProgram = [&](const QString& p) { started << p; return true; };
    {
        // With no program found, N36 shows one message naming 计算器 and gnome-calculator and starts
        // nothing.
        DesktopTools::findProgram = [](const QString&) { return QString(); };
        ScriptedPrompt prompt;
        f.w->command(QStringLiteral("N36"))->trigger();
        ASSERT_EQ(prompt.messages.size(), 1);
        EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("计算器")));
        EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("gnome-calculator")));
        EXPECT_TRUE(started.isEmpty());
    }
    {
        // Only mousepad resolves, so N35 starts it by its full path and shows no message.
        DesktopTools::findProgram = [](const QString& n) { return n == QLatin1String("mousepad") ? QStringLiteral("/usr/bin/mousepad") : QString(); };
        ScriptedPrompt prompt;
        f.w->command(QStringLiteral("N35"))->trigger();
        EXPECT_TRUE(prompt.messages.isEmpty());
        EXPECT_EQ(started, QStringList{QStringLiteral("/usr/bin/mousepad")});
    }
    DesktopTools::findProgram = find;
    DesktopTools::startProgram = start;
}

TEST(MainWindow, ChargeWindowKeepsItsEntriesForTheRun)
{
    MainFixture f(everyRight());
    f.w->command(QStringLiteral("N55"))->trigger();
    auto* charge = f.w->findChild<TShouFeiFm*>();
    ASSERT_NE(charge, nullptr);
    // The charge window opens with 租金 chosen.
    EXPECT_EQ(charge->ComboBox1->currentText(), QStringLiteral("租金"));
    charge->ComboBox1->setCurrentText(QStringLiteral("补卡"));
    charge->Edit1->setText(QStringLiteral("5"));
    // Button1 saves a charge and hides the window rather than deleting it.
    charge->Button1->click();
    EXPECT_FALSE(charge->isVisible());
    // The second trigger shows the same hidden window, so the chosen item and amount are still
    // there.
    f.w->command(QStringLiteral("N55"))->trigger();
    EXPECT_EQ(f.w->findChildren<TShouFeiFm*>().size(), 1);
    EXPECT_EQ(charge->ComboBox1->currentText(), QStringLiteral("补卡"));
    EXPECT_EQ(charge->Edit1->text(), QStringLiteral("5"));
    // Exactly one 收入 row with item 补卡 shows the click saved one entry; the amount is not checked.
    EXPECT_EQ(f.t.db().scalar(QStringLiteral("select count(*) from 收入 where 项目 = ?"), {QStringLiteral("补卡")}).toInt(), 1);
}

TEST(MainWindow, ReminderOpensTheOverdueList)
{
    LoginState s = everyRight();
    // RemindYN "1" makes showing the main window open the overdue list.
    s.RemindYN = QStringLiteral("1");
    MainFixture f(s);
    f.w->show();
    // Pending events run before the check, so a reminder queued by showing the window has taken
    // effect.
    QApplication::processEvents();
    EXPECT_NE(f.registry.find<TDueRecordFm>(), nullptr);
    EXPECT_EQ(f.w->findChildren<TDueRecordFm*>().size(), 1);
    f.w->command(QStringLiteral("N32"))->trigger(); // the menu brings the same list forward
    EXPECT_EQ(f.w->findChildren<TDueRecordFm*>().size(), 1);
}

TEST(MainWindow, OverdueReminderOpensOnceAndNotFromItsOwnClosing)
{
    // Runs with the reminder on and then off; with it off every count stays zero.
    for (const char* remind : {"1", "0"}) {
        LoginState s = everyRight();
        s.RemindYN = QString::fromLatin1(remind);
        MainFixture f(s);
        int opened = 0;
        QPointer<QWidget> list;
        // The list opener is replaced by a plain window that deletes itself on close. The QPointer
        // becomes null once that window is gone, and opened counts the calls.
        f.w->openOverdueList = [&] {
            ++opened;
            list = new QWidget;
            list->setAttribute(Qt::WA_DeleteOnClose);
            list->show();
            return list.data();
        };
        f.w->show();
        QApplication::processEvents();
        // expected is 1 for "1" and 0 for "0". The later activation doubles it, e.g. two calls in
        // all with the reminder on.
        const int expected = remind[0] == '1' ? 1 : 0;
        EXPECT_EQ(opened, expected);
        f.w->remindOverdue(); // activated again while the list is open
        EXPECT_EQ(opened, expected);
        if (list)
            list->close();
        // The closed list is deleted and events are run, so anything its closing triggers has
        // happened before the count.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_EQ(opened, expected); // closing the list does not reopen it
        f.w->remindOverdue();        // a later activation does
        EXPECT_EQ(opened, 2 * expected);
        // The second list is closed so it does not outlive this pass of the loop.
        if (list)
            list->close();
    }
}
