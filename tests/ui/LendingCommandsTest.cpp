/*
 * Tests the lending and returning windows as the main window opens them. A command and its
 * tool-bar button raise one shared window. The receipt-printer settings start from the login
 * state's port. The lending and returning windows open each other and close together.
 */
#include "circulation/BkBorrowUt.h"
#include "circulation/BkReturnUt.h"
#include "circulation/PosPrtSetUt.h"
#include "config/LoginState.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDb.h"
#include "ui/main/MainUt.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace shelvar;

TEST(LendingCommands, BorrowingAndTheReceiptPrinterOpenFromTheMainWindow)
{
    test::TestDb t;
    LoginState state;
    state.currentAdmin = QStringLiteral("张三");
    state.qxborrow = true;
    // This is the port the printer settings window must preselect further down.
    state.PosPort = QStringLiteral("COM2");
    WindowRegistry registry;
    FixedClock clock{test::testNow()};
    test::ScriptedPrompt prompt;
    TMainFm w(t.db(), state, registry, clock);

    QAction* lend = w.command(QStringLiteral("N28"));
    ASSERT_TRUE(lend->isEnabled());
    lend->trigger();
    auto* borrow = registry.find<TBkBorrowFm>();
    ASSERT_NE(borrow, nullptr);
    // The tool-bar button raises the same window.
    w.findChild<QAction*>(QStringLiteral("ToolButton1"))->trigger();
    // The registry still returns the same lending window and counts one open window, so the button
    // raised the existing window instead of making a second.
    EXPECT_EQ(registry.find<TBkBorrowFm>(), borrow);
    EXPECT_EQ(registry.openCount(), 1);

    w.command(QStringLiteral("POS1"))->trigger();
    auto* pos = registry.find<TPosPrtSetFm>();
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->ComboBox1->currentText(), QStringLiteral("COM2"));
    // Opening these windows shows no message at all.
    EXPECT_EQ(prompt.messages, QStringList());

    // Without the lending right the command and its button stay disabled.
    LoginState none;
    // A second main window with a default state and its own registry, so nothing opened above
    // affects what it enables.
    WindowRegistry other;
    TMainFm v(t.db(), none, other, clock);
    EXPECT_FALSE(v.command(QStringLiteral("N28"))->isEnabled());
    EXPECT_FALSE(v.findChild<QAction*>(QStringLiteral("ToolButton1"))->isEnabled());
}

TEST(LendingCommands, F5AndF6MoveBetweenTheDesksAndClosingEitherClosesTheOther)
{
    test::TestDb t;
    LoginState state;
    state.currentAdmin = QStringLiteral("张三");
    state.qxborrow = state.qxreturn = true;
    WindowRegistry registry;
    FixedClock clock{test::testNow()};
    test::ScriptedPrompt prompt;
    TMainFm w(t.db(), state, registry, clock);

    // Runs twice, first closing the lending window and then the returning one, to show the link
    // holds both ways.
    for (const bool closeLending : {true, false}) {
        w.command(QStringLiteral("N28"))->trigger();
        auto* borrow = registry.find<TBkBorrowFm>();
        ASSERT_NE(borrow, nullptr);
        // Emitting the signal directly has the same effect as the key and opens the returning
        // window.
        emit borrow->returnRequested(); // F6 in the lending window
        auto* giveBack = registry.find<TBkReturnFm>();
        ASSERT_NE(giveBack, nullptr);
        emit giveBack->borrowRequested(); // F5 in the returning window raises the open lending window
        EXPECT_EQ(registry.find<TBkBorrowFm>(), borrow);

        (closeLending ? static_cast<QWidget*>(borrow) : static_cast<QWidget*>(giveBack))->close();
        // Deletion is deferred. One pass deletes the closed window, whose going closes the other,
        // and the later passes delete that one too.
        for (int i = 0; i < 3; ++i) // the one goes, then it closes the other
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Both windows are gone from the registry, whichever one was closed.
        EXPECT_EQ(registry.find<TBkBorrowFm>(), nullptr) << closeLending;
        EXPECT_EQ(registry.find<TBkReturnFm>(), nullptr) << closeLending;
    }
}
