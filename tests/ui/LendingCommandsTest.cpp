#include "circulation/BkBorrowUt.h"
#include "circulation/PosPrtSetUt.h"
#include "config/LoginState.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDb.h"
#include "ui/main/MainUt.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QComboBox>
#include <gtest/gtest.h>

using namespace shelvar;

TEST(LendingCommands, BorrowingAndTheReceiptPrinterOpenFromTheMainWindow)
{
    test::TestDb t;
    LoginState state;
    state.currentAdmin = QStringLiteral("张三");
    state.qxborrow = true;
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
    EXPECT_EQ(registry.find<TBkBorrowFm>(), borrow);
    EXPECT_EQ(registry.openCount(), 1);

    w.command(QStringLiteral("POS1"))->trigger();
    auto* pos = registry.find<TPosPrtSetFm>();
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->ComboBox1->currentText(), QStringLiteral("COM2"));
    EXPECT_EQ(prompt.messages, QStringList());

    // Without the lending right the command and its button stay disabled.
    LoginState none;
    WindowRegistry other;
    TMainFm v(t.db(), none, other, clock);
    EXPECT_FALSE(v.command(QStringLiteral("N28"))->isEnabled());
    EXPECT_FALSE(v.findChild<QAction*>(QStringLiteral("ToolButton1"))->isEnabled());
}
