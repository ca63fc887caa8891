/*
 * Checks two main-window commands, looked up by name through TMainFm::command, against the
 * WindowRegistry. N30 opens one maximized, modeless TQkSearchFm and reuses it when triggered
 * again. N31 opens a TQkAddFm with its fixed title. The LoginState grants qxqk and qxadddata
 * before the window is built.
 */
#include "catalogue/QkAddUt.h"
#include "catalogue/QkSearchUt.h"
#include "config/LoginState.h"
#include "support/TestDb.h"
#include "ui/main/MainUt.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace shelvar;

TEST(PeriodicalCommands, ManagementStaysOpenBesideTheMainWindowAndEntryOpens)
{
    test::TestDb t;
    LoginState state;
    state.currentAdmin = QStringLiteral("张三");
    state.qxqk = state.qxadddata = true;
    WindowRegistry registry;
    FixedClock clock{test::testNow()};
    TMainFm w(t.db(), state, registry, clock);

    w.command(QStringLiteral("N30"))->trigger();
    auto* list = registry.find<TQkSearchFm>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isMaximized());
    EXPECT_FALSE(list->isModal());
    // The command again brings the same list to the front.
    w.command(QStringLiteral("N30"))->trigger();
    EXPECT_EQ(registry.find<TQkSearchFm>(), list);

    w.command(QStringLiteral("N31"))->trigger();
    auto* entry = registry.find<TQkAddFm>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->windowTitle(), QStringLiteral("添加期刊---字体加重的项必须填写"));
    // Two windows in all: the repeated N30 added none.
    EXPECT_EQ(registry.openCount(), 2);
}
