/*
 * Exercises TCodeTableFm, the window over CodeTable, by triggering its tool actions and reading
 * back which actions and boxes are enabled. Editor builds one window per test on a fresh TestDb.
 * ScriptedPrompt records every message and answers questions from a queue. A window moves between
 * browsing (add, modify, delete enabled) and editing (save, cancel enabled). A refused or failing
 * save keeps it editing with the typed text intact. The tests also check per-window differences:
 * title, whether the name box starts enabled, number validators and protected rows.
 */
#include "config/LoginState.h"
#include "catalogue/CodeTableUt.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDb.h"
#include "widgets/DataGrid.h"
#include "widgets/DataGridFilterPopup.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::ScriptedPrompt;
using shelvar::test::TestDb;

namespace {

// Holds the database and login state the window refers to. They are declared before w so they
// outlive it.
struct Editor {
    TestDb t;
    LoginState state;
    std::unique_ptr<TCodeTableFm> w;
    explicit Editor(const char* window)
    {
        // Ta1Fm takes its title from this value: the table in MembersDifferAsATable expects "语种"
        // for it.
        state.a1 = QStringLiteral("语种");
        w = std::make_unique<TCodeTableFm>(t.db(), state, CodeTableConfig::byWindow(QString::fromLatin1(window)));
    }
    QString buttons() const // which of 添加 修改 保存 取消 删除 are enabled
    {
        QString out;
        // The order here gives the pattern strings their meaning. For example, "11001" is browsing
        // (添加, 修改, 删除) and "00110" is editing (保存, 取消).
        for (QAction* a : {w->ToolButton1, w->ToolButton2, w->ToolButton5, w->ToolButton4, w->ToolButton3})
            out += a->isEnabled() ? u'1' : u'0';
        return out;
    }
    // Sorted, so checks do not depend on how the grid orders its rows.
    QStringList rows(const QString& column) const
    {
        QStringList out;
        for (int r = 0; r < w->grid->rowCount(); ++r)
            out << w->grid->value(r, column).toString();
        out.sort();
        return out;
    }
};

} // namespace

TEST(CodeTableWindow, BrowseEditStateMachine)
{
    Editor e("TBkKindFm");
    ScriptedPrompt prompt;
    EXPECT_EQ(e.w->windowTitle(), QStringLiteral("分类设置"));
    // 分类 starts empty, and 修改 and 删除 are still enabled while browsing.
    EXPECT_EQ(e.buttons(), QStringLiteral("11001"));
    EXPECT_FALSE(e.w->GroupBox1->isEnabled());
    EXPECT_FALSE(e.w->ToolButton6->isVisible());

    // 添加 with an empty name: refused, still editing; 取消 discards it.
    e.w->ToolButton1->trigger();
    EXPECT_EQ(e.buttons(), QStringLiteral("00110"));
    EXPECT_TRUE(e.w->GroupBox1->isEnabled());
    // An empty name is refused with a message, and the window stays in editing.
    e.w->ToolButton5->trigger();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("请填写完整！")});
    EXPECT_TRUE(e.w->editing());
    // 取消 drops the unsaved entry, goes back to browsing and disables the box group again.
    e.w->ToolButton4->trigger();
    EXPECT_EQ(e.buttons(), QStringLiteral("11001"));
    EXPECT_FALSE(e.w->GroupBox1->isEnabled());
    EXPECT_EQ(e.w->grid->rowCount(), 0);

    // 添加 and 保存: stored, browsing again, the group stays enabled.
    e.w->ToolButton1->trigger();
    e.w->boxes[0]->setText(QStringLiteral("文学"));
    e.w->ToolButton5->trigger();
    EXPECT_EQ(e.buttons(), QStringLiteral("11001"));
    // Unlike 取消, a successful save leaves the group enabled.
    EXPECT_TRUE(e.w->GroupBox1->isEnabled());
    EXPECT_EQ(e.rows(QStringLiteral("名称")), QStringList{QStringLiteral("文学")});

    // A duplicate is the database's error; the entry stays for correction.
    e.w->ToolButton1->trigger();
    e.w->boxes[0]->setText(QStringLiteral("文学"));
    // The duplicate reaches the database, which refuses it. The window reports that as a second
    // message instead of the test seeing an exception.
    e.w->ToolButton5->trigger();
    EXPECT_EQ(prompt.messages.size(), 2);
    EXPECT_TRUE(e.w->editing());
    EXPECT_EQ(e.w->boxes[0]->text(), QStringLiteral("文学"));
    e.w->boxes[0]->setText(QStringLiteral("历史"));
    e.w->ToolButton5->trigger();
    EXPECT_EQ(e.rows(QStringLiteral("名称")), (QStringList{"历史", "文学"}));

    // 修改 renames the current row.
    ASSERT_TRUE(e.w->grid->locate(QStringLiteral("名称"), QStringLiteral("历史")));
    // Locating a row loads its values into the boxes, and 修改 then edits that row.
    EXPECT_EQ(e.w->boxes[0]->text(), QStringLiteral("历史"));
    e.w->ToolButton2->trigger();
    e.w->boxes[0]->setText(QStringLiteral("中国历史"));
    e.w->ToolButton5->trigger();
    EXPECT_EQ(e.rows(QStringLiteral("名称")), (QStringList{"中国历史", "文学"}));

    // 删除 asks with the quoted name; No keeps the row, Yes deletes it, the last row stays.
    ASSERT_TRUE(e.w->grid->locate(QStringLiteral("名称"), QStringLiteral("文学")));
    // The first question is answered no and the second yes. The third trigger hits the last-row
    // refusal before any question is asked.
    prompt.answers << false << true;
    e.w->ToolButton3->trigger();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("您是否要删除\" 文学\""));
    EXPECT_EQ(e.w->grid->rowCount(), 2);
    e.w->ToolButton3->trigger();
    EXPECT_EQ(e.rows(QStringLiteral("名称")), QStringList{QStringLiteral("中国历史")});
    e.w->ToolButton3->trigger();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("至少留有一个！！"));
    EXPECT_EQ(e.w->grid->rowCount(), 1);
}

TEST(CodeTableWindow, MembersDifferAsATable)
{
    struct Case {
        const char* window;
        const char* title;
        bool nameEnabledAtOpening;
        bool nameEnabledAfterModify;
    };
    // The name box at opening is off for 分类, 出版社, 读者分类 and 物品级别 and on for the rest. Only 物品级别
    // keeps it off after 修改, which matches levels keeping their names.
    const Case cases[] = {
        {"TBkKindFm", "分类设置", false, true},
        {"TBk2KindFm", "二级分类设置", true, true},
        {"TPubFm", "出版社名设置", false, true},
        {"TDepartMentFm", "单位/部门名称设置", true, true},
        {"TPlaceFm", "存放位置名设置", true, true},
        {"TPaperFm", "证件名设置", true, true},
        {"TRdKindFm", "读者分类设置", false, true},
        {"TRentLevelFm", "物品级别", false, false},
        {"TMoneyKindFm", "币种设置", true, true},
        {"Ta1Fm", "语种", true, true},
        {"Ta2Fm", "a2", true, true},
        {"Ta3Fm", "a3", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        Editor e(c.window);
        e.w->show();
        EXPECT_EQ(e.w->objectName(), QString::fromLatin1(c.window));
        EXPECT_EQ(e.w->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(e.w->boxes[0]->isEnabled(), c.nameEnabledAtOpening);
        e.w->boxes[0]->setText(QStringLiteral("新"));
        // 修改 is tried only when the seeded table has a row to change, and 取消 then returns to
        // browsing before 添加.
        if (e.w->grid->rowCount() > 0) {
            e.w->ToolButton2->trigger();
            EXPECT_EQ(e.w->boxes[0]->isEnabled(), c.nameEnabledAfterModify);
            e.w->ToolButton4->trigger();
        }
        e.w->ToolButton1->trigger();
        EXPECT_TRUE(e.w->boxes[0]->isEnabled()); // adding can always type a name
        e.w->close();
    }
}

TEST(CodeTableWindow, NumberBoxesRefuseLettersAndLevelsKeepTheirNames)
{
    Editor e("TRentLevelFm");
    ScriptedPrompt prompt;
    ASSERT_EQ(e.w->boxes.size(), 3);
    // 物品级别 has one seeded row, 普通, so 修改 edits it directly.
    e.w->ToolButton2->trigger();
    e.w->boxes[1]->clear();
    QTest::keyClicks(e.w->boxes[1], QStringLiteral("0.5x"));
    EXPECT_EQ(e.w->boxes[1]->text(), QStringLiteral("0.5")); // the letter never reaches the box
    e.w->boxes[2]->clear();
    QTest::keyClicks(e.w->boxes[2], QStringLiteral("3.2"));
    // The count box refuses the dot, so "3.2" typed key by key becomes 32, while the rent box
    // accepted "0.5".
    EXPECT_EQ(e.w->boxes[2]->text(), QStringLiteral("32"));
    e.w->ToolButton5->trigger();
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_EQ(e.rows(QStringLiteral("名称")), QStringList{QStringLiteral("普通")});
    EXPECT_EQ(e.w->grid->value(0, QStringLiteral("可借数量")).toInt(), 32);
    // 普通 is refused outright, with no delete question first: the only message is the refusal.
    e.w->ToolButton3->trigger();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("\"普通\"类型必须保留!")});
}

TEST(CodeTableWindow, PublisherRowsAreNamedByThePublisher)
{
    Editor e("TPubFm");
    ScriptedPrompt prompt;
    // Two rows with the same publisher name are saved without any message, because the prefix, not
    // the name, tells them apart.
    for (const char* prefix : {"7-01", "7-80"}) {
        e.w->ToolButton1->trigger();
        e.w->boxes[0]->setText(QStringLiteral("人民出版社"));
        e.w->boxes[1]->setText(QString::fromLatin1(prefix));
        e.w->ToolButton5->trigger();
    }
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_EQ(e.w->grid->rowCount(), 2);
    // The grid shows the prefix as its first column, headed ISBN.
    EXPECT_EQ(e.w->grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ISBN"));
    ASSERT_TRUE(e.w->grid->locate(QStringLiteral("isbn"), QStringLiteral("7-80")));
    prompt.answers << true;
    e.w->ToolButton3->trigger();
    // The question names the publisher, not the prefix, and only the located 7-80 row is removed.
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("您是否要删除\" 人民出版社\"")});
    EXPECT_EQ(e.rows(QStringLiteral("isbn")), QStringList{QStringLiteral("7-01")});
}
