/*
 * Checks that main-window commands open their windows through the registry. N3 answers 没有权限! and
 * opens nothing until qxadmin is set.
 */
#include "admin/AdminUt.h"
#include "admin/BkJySearchUt.h"
#include "admin/ChangePwdUt.h"
#include "admin/SysInfoSetUt.h"
#include "config/LoginState.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDb.h"
#include "ui/main/MainUt.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::ScriptedPrompt;
using shelvar::test::TestDb;

TEST(MainWindowAdminCommands, OpenTheirWindowsAndAskForTheirRights)
{
    TestDb t;
    FixedClock clock{test::testNow()};
    ScriptedPrompt prompt;
    LoginState state;
    state.currentAdmin = QStringLiteral("超级管理员");
    // Only the system right is granted, so ToolButton5 is enabled while the administrator command
    // N3 is refused.
    state.qxsysset = true;
    WindowRegistry registry;
    TMainFm w(t.db(), state, registry, clock);

    w.command(QStringLiteral("N6"))->trigger();
    EXPECT_NE(registry.find<TBkJySearchFm>(), nullptr);
    w.command(QStringLiteral("N10"))->trigger();
    EXPECT_NE(registry.find<TChangePwdFm>(), nullptr);
    // The tool bar's 信息设置 opens the same window as the menu.
    ASSERT_TRUE(w.command(QStringLiteral("ToolButton5"))->isEnabled());
    w.command(QStringLiteral("ToolButton5"))->trigger();
    EXPECT_NE(registry.find<TSysInfoSetFm>(), nullptr);

    // The prompt has logged nothing up to here, so its single message comes from this refusal
    // alone.
    w.command(QStringLiteral("N3"))->trigger();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("没有权限!")});
    EXPECT_EQ(registry.find<TAdminFm>(), nullptr);
    // Setting the flag after the window is built is enough for the test to expect N3 to open its
    // window, so the right is checked when the command runs.
    state.qxadmin = true;
    w.command(QStringLiteral("N3"))->trigger();
    EXPECT_NE(registry.find<TAdminFm>(), nullptr);
}
