/*
 * Checks that exceptions thrown inside handlers connected through namedButton, namedAction and
 * onSignal reach the user as prompt messages instead of ending the program. ThrowingWindow wires
 * three handlers that always throw. The test fires them in order, clicking the button twice, and
 * compares the ScriptedPrompt's recorded messages.
 */
#include "db/Db.h"
#include "db/Money.h"
#include "support/ScriptedPrompt.h"
#include "widgets/FormHelpers.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace shelvar;

namespace {

class ThrowingWindow : public QDialog {
public:
    ThrowingWindow()
    {
        button = namedButton("Button1", QStringLiteral("保存"), this, &ThrowingWindow::save);
        action = namedAction(namedToolBar(this), "ToolButton1", QStringLiteral("刷新"), this, [] {
            throw std::runtime_error("刷新失败");
        });
        box = new QLineEdit(this);
        // Adds one unit past Money::kLimitUnits; the test expects this sum to raise
        // MoneyOutOfRange, and (void) drops the unused result.
        onSignal(box, &QLineEdit::returnPressed, this, [] { (void)(Money::fromUnits(Money::kLimitUnits) + Money::fromUnits(1)); });
    }
    void save()
    {
        ++saves;
        throw DbError(QStringLiteral("database is locked"));
    }
    QPushButton* button;
    QAction* action;
    QLineEdit* box;
    int saves = 0;
};

} // namespace

// An error thrown by a handler is shown at the handler, the window stays open
// and its next command runs again.
TEST(Handlers, ErrorsAreShownAndTheWindowStaysUsable)
{
    test::ScriptedPrompt prompt;
    ThrowingWindow w;
    w.show();
    QTest::mouseClick(w.button, Qt::LeftButton);
    w.action->trigger();
    QTest::keyClick(w.box, Qt::Key_Return);
    QTest::mouseClick(w.button, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    // Both clicks reached save, so the first throw did not disconnect it.
    EXPECT_EQ(w.saves, 2);
    EXPECT_EQ(prompt.messages, (QStringList{QStringLiteral("database is locked"), QStringLiteral("刷新失败"),
                                            MoneyOutOfRange::message(), QStringLiteral("database is locked")}));
}
