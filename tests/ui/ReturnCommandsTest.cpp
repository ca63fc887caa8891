/*
 * Drives TMainFm commands and checks which windows WindowRegistry then holds. The first test opens
 * the return window only once however often N29 fires, and also opens the N38 and N37 windows. The
 * second test closes the return window first by its Button3 and then by its MDI frame. After each
 * close it expects both the registry entry and the MDI subwindow to be gone. Each test builds its
 * own test database, LoginState, registry and fixed clock, and the main window takes all four.
 */
#include "circulation/BkReturnUt.h"
#include "circulation/ReserveUt.h"
#include "circulation/XuJieUt.h"
#include "config/LoginState.h"
#include "support/TestDb.h"
#include "ui/main/MainUt.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace shelvar;

TEST(MainWindow, ReturnRenewalAndReservationCommandsOpenTheirWindows)
{
    test::TestDb t;
    LoginState state;
    state.currentAdmin = QStringLiteral("张三");
    state.qxborrow = state.qxreturn = true;
    WindowRegistry registry;
    FixedClock clock{test::testNow()};
    TMainFm w(t.db(), state, registry, clock);
    w.command(QStringLiteral("N29"))->trigger();
    auto* returning = registry.find<TBkReturnFm>();
    ASSERT_NE(returning, nullptr);
    EXPECT_FALSE(returning->isModal());
    w.command(QStringLiteral("N29"))->trigger(); // one window, brought forward
    EXPECT_EQ(registry.find<TBkReturnFm>(), returning);
    w.command(QStringLiteral("N38"))->trigger();
    ASSERT_NE(registry.find<TXuJieFm>(), nullptr);
    // Unlike the return window, the N38 window blocks the whole application.
    EXPECT_EQ(registry.find<TXuJieFm>()->windowModality(), Qt::ApplicationModal);
    w.command(QStringLiteral("N37"))->trigger();
    EXPECT_NE(registry.find<TReserveFm>(), nullptr);
}

TEST(MainWindow, TheReturnWindowLeavesNoEmptyFrameWhenClosed)
{
    test::TestDb t;
    LoginState state;
    state.qxreturn = true;
    WindowRegistry registry;
    FixedClock clock{test::testNow()};
    TMainFm w(t.db(), state, registry, clock);
    w.command(QStringLiteral("N29"))->trigger();
    auto* returning = registry.find<TBkReturnFm>();
    ASSERT_NE(returning, nullptr);
    EXPECT_EQ(w.mdiArea->subWindowList().size(), 1);
    returning->Button3->click();
    // Closing only schedules deletions, so several rounds of events with explicit DeferredDelete
    // delivery let the window and then its frame be destroyed before the counts are read.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(registry.find<TBkReturnFm>(), nullptr);
    EXPECT_EQ(w.mdiArea->subWindowList().size(), 0);

    // Closed by its frame instead, it goes as well.
    w.command(QStringLiteral("N29"))->trigger();
    ASSERT_EQ(w.mdiArea->subWindowList().size(), 1);
    w.mdiArea->subWindowList().first()->close();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(registry.find<TBkReturnFm>(), nullptr);
    EXPECT_EQ(w.mdiArea->subWindowList().size(), 0);
}
