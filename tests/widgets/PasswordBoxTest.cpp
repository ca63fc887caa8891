// The password box: what it shows, and what OK, Enter, Cancel and Esc give.
#include "widgets/PasswordBox.h"
#include "support/ScriptedPrompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelvar;

namespace {

// Long enough that the label has to wrap inside the 164-unit width.
const QString kPrompt = QStringLiteral("系统初始化将删除全部数据，请输入管理员密码后继续。这一段提示比较长，会在对话框里折行显示。");

} // namespace

TEST(PasswordBox, ShowsCaptionPromptAndMaskedSelectedDefault)
{
    // The arguments are the parent, the caption, the prompt, the default text and the mask
    // character.
    PasswordBoxDialog box(nullptr, QStringLiteral("系统初始化"), kPrompt, QStringLiteral("6039"), u'#');
    EXPECT_EQ(box.windowTitle(), QStringLiteral("系统初始化"));
    EXPECT_EQ(box.font().pointSize(), 10);
    EXPECT_EQ(box.promptLabel()->text(), kPrompt);
    EXPECT_TRUE(box.promptLabel()->wordWrap());

    QLineEdit* edit = box.edit();
    EXPECT_EQ(edit->text(), QStringLiteral("6039"));
    // The default starts selected, so the first keystroke replaces it.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("6039"));
    EXPECT_EQ(edit->maxLength(), 255);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // Each of the four default characters shows as the mask '#'.
    EXPECT_EQ(edit->displayText(), QStringLiteral("####"));

    EXPECT_TRUE(box.okButton()->isDefault());
    EXPECT_FALSE(box.cancelButton()->isDefault());
    EXPECT_FALSE(box.okButton()->text().isEmpty());
    EXPECT_FALSE(box.cancelButton()->text().isEmpty());
}

TEST(PasswordBox, IsLaidOutInDialogUnits)
{
    PasswordBoxDialog box(nullptr, QStringLiteral("标题"), kPrompt, QString(), u'*');
    auto x = [&](int units) { return box.dialogUnitsToPixelsX(units); };
    auto y = [&](int units) { return box.dialogUnitsToPixelsY(units); };
    // Guards against a zero conversion, which would make the equalities below trivially true.
    ASSERT_GT(x(4), 0);
    ASSERT_GT(y(8), 0);

    const QRect label = box.promptLabel()->geometry();
    const QRect edit = box.edit()->geometry();
    const QRect ok = box.okButton()->geometry();
    const QRect cancel = box.cancelButton()->geometry();

    // 164 units of content plus 8-unit margins on both sides make up the 180-unit width.
    EXPECT_EQ(box.width(), x(180));
    EXPECT_EQ(label.topLeft(), QPoint(x(8), y(8)));
    // A long prompt wraps within 164 units onto more lines.
    EXPECT_LE(label.width(), x(164));
    EXPECT_GT(label.width(), x(120));
    EXPECT_GT(label.height(), QFontMetrics(box.font()).height());
    EXPECT_EQ(edit.left(), x(8));
    // QRect::bottom is inclusive, so bottom() + 1 is the first row below the label, and the edit
    // starts 5 pixels after it.
    EXPECT_EQ(edit.top(), label.bottom() + 1 + 5);
    EXPECT_EQ(edit.width(), x(164));
    EXPECT_EQ(ok.top(), edit.bottom() + 1 + 15);
    // The two 50-unit buttons with a 4-unit gap take 104 units, and (180 − 104) / 2 = 38, so the
    // pair is centred: OK spans 38–88 and Cancel 92–142.
    EXPECT_EQ(ok.topLeft(), QPoint(x(38), ok.top()));
    EXPECT_EQ(cancel.topLeft(), QPoint(x(92), ok.top()));
    EXPECT_EQ(ok.size(), QSize(x(50), y(14)));
    EXPECT_EQ(cancel.size(), ok.size());
    // 13 pixels below the buttons close the dialog.
    EXPECT_EQ(box.height(), ok.bottom() + 1 + 13);

    // A short prompt keeps its own width.
    PasswordBoxDialog shortBox(nullptr, QStringLiteral("标题"), QStringLiteral("密码"), QString(), u'*');
    EXPECT_LT(shortBox.promptLabel()->width(), x(164));
}

TEST(PasswordBox, OkAndEnterAcceptTheTypedTextCancelAndEscapeDoNot)
{
    struct Case {
        const char* name;
        std::function<void(PasswordBoxDialog&)> act;
        int result;
    };
    const Case cases[] = {
        {"OK", [](PasswordBoxDialog& b) { QTest::mouseClick(b.okButton(), Qt::LeftButton); }, QDialog::Accepted},
        {"Enter", [](PasswordBoxDialog& b) { QTest::keyClick(b.edit(), Qt::Key_Return); }, QDialog::Accepted},
        {"Cancel", [](PasswordBoxDialog& b) { QTest::mouseClick(b.cancelButton(), Qt::LeftButton); },
         QDialog::Rejected},
        {"Esc", [](PasswordBoxDialog& b) { QTest::keyClick(b.edit(), Qt::Key_Escape); }, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        PasswordBoxDialog box(nullptr, QStringLiteral("标题"), QStringLiteral("密码"), QStringLiteral("6039"), u'*');
        box.show();
        // The window has to be exposed and active for the simulated clicks and keys to reach it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box)) << c.name;
        box.activateWindow();
        box.edit()->setFocus();
        // Typing replaces the selected default.
        QTest::keyClicks(box.edit(), QStringLiteral("new secret"));
        EXPECT_EQ(box.edit()->text(), QStringLiteral("new secret")) << c.name;
        c.act(box);
        EXPECT_EQ(box.result(), c.result) << c.name;
        // The dialog closes in every case, whether accepted or rejected.
        EXPECT_FALSE(box.isVisible()) << c.name;
    }
}

TEST(PasswordBox, TextBeyond255CharactersIsCut)
{
    PasswordBoxDialog box(nullptr, QString(), QString(), QString(300, u'x'), u'*');
    // maxLength cuts the 300-character default down to 255.
    EXPECT_EQ(box.edit()->text().size(), 255);
}

TEST(PasswordBox, NullMaskShowsTheText)
{
    // A null QChar mask turns echoing off, so the text shows as typed.
    PasswordBoxDialog box(nullptr, QString(), QString(), QStringLiteral("abc"), QChar());
    EXPECT_EQ(box.edit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(box.edit()->displayText(), QStringLiteral("abc"));
}

TEST(PasswordBox, ScriptedAnswersStandInForTheDialog)
{
    // With a ScriptedPrompt alive, each PasswordBox call takes the next queued answer: text means
    // accepted, and nullopt means cancelled.
    test::ScriptedPrompt prompt;
    prompt.texts.enqueue(QStringLiteral("typed"));
    prompt.texts.enqueue(std::nullopt);

    const PasswordBoxResult accepted = PasswordBox(nullptr, QStringLiteral("标题"), QStringLiteral("密码"),
                                                   QStringLiteral("6039"));
    EXPECT_TRUE(accepted.accepted);
    EXPECT_EQ(accepted.text, QStringLiteral("typed"));

    const PasswordBoxResult cancelled = PasswordBox(nullptr, QStringLiteral("标题"), QStringLiteral("密码"),
                                                    QStringLiteral("6039"));
    EXPECT_FALSE(cancelled.accepted);
    // A cancel returns the default text and not an empty one.
    EXPECT_EQ(cancelled.text, QStringLiteral("6039")) << "cancel leaves the default";
    // Each call records its prompt text, once per call.
    EXPECT_EQ(prompt.messages, (QStringList{QStringLiteral("密码"), QStringLiteral("密码")}));
}
