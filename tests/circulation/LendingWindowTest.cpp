/*
 * Drives the lending window TBkBorrowFm through its widgets against a fixture database, and checks
 * both what it shows and what it stores. Each test seeds settings, categories, readers and items,
 * then calls open() and declares a ScriptedPrompt whose recorded messages and queued yes/no
 * answers the test reads and sets. A reader is entered through Edit1 and Return, an item through
 * Edit2 and Button7, and Button1 turns the pending rows in ListView1 into loans. Pickers and
 * viewers that the window opens are looked up through the fixture's registry.
 */
#include "LendingFixture.h"

#include "circulation/BkBorrowUt.h"
#include "circulation/BorrowPickers.h"
#include "support/ScriptedPrompt.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::ScriptedPrompt;

namespace {

// Fixture plus the window under test. The window is built only in open(), and the checks that
// follow open() expect it to reflect settings and rows seeded before the call.
struct Window : test::LendingFixture {
    std::unique_ptr<TBkBorrowFm> w;
    void open() { w = std::make_unique<TBkBorrowFm>(db(), state, clock, registry); }
    void enterReader(const QString& typed)
    {
        w->Edit1->setText(typed);
        // The tests expect Return to run the lookup and, on success, to empty Edit1.
        QTest::keyClick(w->Edit1, Qt::Key_Return);
    }
    void enterItem(const QString& typed)
    {
        w->Edit2->setText(typed);
        w->Button7->click();
    }
    QStringList pendingNumbers() const
    {
        QStringList out;
        // Column 0 of each top-level row holds the item number, so this lists the pending items in
        // the order they were added, e.g. B1, B2, P1.
        for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i)
            out << w->ListView1->topLevelItem(i)->text(0);
        return out;
    }
    // Converts from UTF-8 so tests can pass Chinese column names as plain literals.
    QString shown(const char* column) const { return w->readerField(QString::fromUtf8(column))->text(); }
};

} // namespace

TEST(LendingWindow, OpensWithTheWorkstationAndLibrarySettings)
{
    // f turns on both focus flags, WinA, print-after-lending and rent. g turns the focus flags off
    // and leaves everything else at the fixture defaults, so comparing the two freshly built
    // windows shows each setting's effect.
    Window f;
    f.db().execute(QStringLiteral("update 系统设置 set 借阅焦点编号 = ?, 借阅焦点条形码 = ?"), {true, true});
    f.state.WinA = QStringLiteral("1");
    f.state.JieChuHouDaYin = QStringLiteral("1");
    f.state.启用租金功能 = true;
    ScriptedPrompt prompt;
    f.open();
    EXPECT_EQ(f.w->windowTitle(),
              QStringLiteral("借阅- 首先查询确定读者身份,然后确定预借的图书信息.被借物信息出现在下面列表后点击借出,完成操作."));
    // With WinA "1", Button7 is expected hidden and the hint label shown. In g, where WinA is
    // never set, Button7 is visible.
    EXPECT_FALSE(f.w->Button7->isVisibleTo(f.w.get()));
    EXPECT_TRUE(f.w->hintLabel->isVisibleTo(f.w.get()));
    // JieChuHouDaYin "1" ticks CheckBox1. With the focus flags on, RadioButton4 is selected and
    // 条形码 becomes both the search column and Label2's caption. With them off, the search column is
    // 编号.
    EXPECT_TRUE(f.w->CheckBox1->isChecked());
    EXPECT_TRUE(f.w->RadioButton4->isChecked());
    EXPECT_EQ(f.w->searchColumn(), QStringLiteral("条形码"));
    EXPECT_EQ(f.w->Label2->text(), QStringLiteral("条形码"));
    EXPECT_EQ(f.w->itemPanel->title(), QStringLiteral("图书"));
    // With rent enabled, the reader's 卡内金额 and the item's 物品级别 are shown, while 有效期 stays hidden.
    EXPECT_TRUE(f.w->readerField(QStringLiteral("卡内金额"))->isVisibleTo(f.w.get()));
    EXPECT_FALSE(f.w->readerField(QStringLiteral("有效期"))->isVisibleTo(f.w.get()));
    EXPECT_TRUE(f.w->itemField(QStringLiteral("物品级别"))->isVisibleTo(f.w.get())); // item-level rent
    EXPECT_EQ(f.w->countLabel->text(), QStringLiteral("0"));

    Window g;
    g.db().execute(QStringLiteral("update 系统设置 set 借阅焦点编号 = ?, 借阅焦点条形码 = ?"), {false, false});
    g.open();
    EXPECT_TRUE(g.w->Button7->isVisibleTo(g.w.get()));
    EXPECT_FALSE(g.w->CheckBox1->isChecked());
    EXPECT_EQ(g.w->searchColumn(), QStringLiteral("编号"));
    EXPECT_FALSE(g.w->readerField(QStringLiteral("卡内金额"))->isVisibleTo(g.w.get()));
    // RadioButton2 switches the item kind to 期刊, and the item panel title follows.
    g.w->RadioButton2->setChecked(true);
    EXPECT_EQ(g.w->itemKind(), QStringLiteral("期刊"));
    EXPECT_EQ(g.w->itemPanel->title(), QStringLiteral("期刊"));
}

TEST(LendingWindow, LendsThePendingListAndClearsTheWindow)
{
    Window f;
    f.state.WinA = QStringLiteral("1");
    // The last argument, 14, reappears as the reader's 借阅天数 and in column 4 of every pending row.
    f.category(QStringLiteral("学生"), 5, 14);
    f.reader(QStringLiteral("R1"), QStringLiteral("C1"), QStringLiteral("学生"));
    f.item(QStringLiteral("B1"), 1);
    f.item(QStringLiteral("B2"), 2);
    f.item(QStringLiteral("P1"), 1, QStringLiteral("普通"), QStringLiteral("期刊"));
    ScriptedPrompt prompt;
    f.open();
    QSignalSpy changed(f.w.get(), &TBkBorrowFm::loansChanged);

    // The spaces are trimmed and C1 matches R1's card number, so R1 loads.
    f.enterReader(QStringLiteral(" C1 "));
    EXPECT_EQ(f.shown("读者编号"), QStringLiteral("R1"));
    EXPECT_EQ(f.shown("读者姓名"), QStringLiteral("读者R1"));
    EXPECT_EQ(f.shown("借阅天数"), QStringLiteral("14"));
    EXPECT_TRUE(f.w->Edit1->text().isEmpty());

    // A scanner sends B1 with Enter twice: one pending row, no message.
    f.w->Edit2->setText(QStringLiteral("B1"));
    QTest::keyClick(f.w->Edit2, Qt::Key_Return);
    QTest::keyClick(f.w->Edit2, Qt::Key_Return);
    f.enterItem(QStringLiteral("B2"));
    // P1 is stored as a 期刊, so the kind must be switched before it can be found.
    f.w->RadioButton2->setChecked(true);
    f.enterItem(QStringLiteral("P1"));
    EXPECT_EQ(prompt.messages, QStringList());
    EXPECT_EQ(f.pendingNumbers(), (QStringList{QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("P1")}));
    // Row 2 is P1: column 3 holds its kind, column 4 the 14 loan days, and column 5 "0".
    const QTreeWidgetItem* row = f.w->ListView1->topLevelItem(2);
    EXPECT_EQ(row->text(3), QStringLiteral("期刊"));
    EXPECT_EQ(row->text(4), QStringLiteral("14"));
    EXPECT_EQ(row->text(5), QStringLiteral("0"));
    EXPECT_EQ(f.w->itemField(QStringLiteral("名称"))->text(), QStringLiteral("书名P1"));
    EXPECT_EQ(f.w->countLabel->text(), QStringLiteral("3"));

    // Lending stores three open loans, raises R1's 未还数量 to 3 and takes P1's quantity from 1 to 0.
    // It emits loansChanged once for the whole batch, then clears the rows, the count and the
    // reader.
    f.w->Button1->click();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("借阅完毕!")});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.number(QStringLiteral("select count(*) from 借出记录 where 读者编号 = 'R1' and 已还 = '否'")), 3);
    EXPECT_EQ(f.number(QStringLiteral("select 未还数量 from 读者库 where 读者编号 = 'R1'")), 3);
    EXPECT_EQ(f.number(QStringLiteral("select 数量 from 期刊 where 编号 = 'P1'")), 0);
    EXPECT_EQ(f.w->countLabel->text(), QStringLiteral("0"));
    EXPECT_TRUE(f.pendingNumbers().isEmpty());
    EXPECT_TRUE(f.shown("读者编号").isEmpty());
    EXPECT_FALSE(f.w->loadedReader());
}

TEST(LendingWindow, RefusalsAndTheirMessages)
{
    Window f;
    f.reader(QStringLiteral("R1"));
    f.reader(QStringLiteral("R2"));
    f.db().execute(QStringLiteral("update 读者库 set 状态 = '停用' where 读者编号 = 'R2'"));
    // B0 exists but has quantity 0, so it is refused with 数量不足 rather than reported as missing.
    f.item(QStringLiteral("B0"), 0);
    ScriptedPrompt prompt;
    f.open();
    // Without a reader nothing is looked up and nothing is lent.
    f.enterItem(QStringLiteral("B0"));
    // The item lookup and Button1 each show the same "enter the reader number" prompt, hence two
    // identical messages.
    f.w->Button1->click();
    EXPECT_EQ(prompt.messages, (QStringList{QStringLiteral("请输入读者编号后按回车!"), QStringLiteral("请输入读者编号后按回车!")}));
    prompt.messages.clear();

    f.enterReader(QStringLiteral("R1"));
    f.enterItem(QStringLiteral("B0"));
    f.enterItem(QStringLiteral("B9"));
    // After an unknown item, the typed text is left selected so the next scan overwrites it.
    EXPECT_EQ(f.w->Edit2->selectedText(), QStringLiteral("B9"));
    // A refused reader leaves no reader loaded, even after one was.
    f.enterReader(QStringLiteral("R2"));
    EXPECT_FALSE(f.w->loadedReader());
    EXPECT_TRUE(f.shown("读者编号").isEmpty());
    // R1 is loaded again first, which shows that an unknown reader also unloads the reader
    // currently loaded.
    f.enterReader(QStringLiteral("R1"));
    f.enterReader(QStringLiteral("nobody"));
    EXPECT_FALSE(f.w->loadedReader());
    EXPECT_EQ(f.w->Edit1->selectedText(), QStringLiteral("nobody"));
    EXPECT_EQ(prompt.messages,
              (QStringList{QStringLiteral("数量不足."), QStringLiteral("没有找到该图书的数据,请重新输入."),
                           QStringLiteral("该用户状态是\"停用\",所以不能使用,只有状态为\"正常\"的用户才可用!"),
                           QStringLiteral("没有该编号/卡号的读者资料,请检查输入的是否正确!")}));
    // With WinA not "1", Enter in the item box does nothing; 确定 looks up.
    prompt.messages.clear();
    f.w->Edit2->setText(QStringLiteral("B0"));
    QTest::keyClick(f.w->Edit2, Qt::Key_Return);
    EXPECT_EQ(prompt.messages, QStringList());
}

TEST(LendingWindow, CancelOneAndCancelAll)
{
    Window f;
    f.reader(QStringLiteral("R1"));
    f.item(QStringLiteral("B1"), 1);
    f.item(QStringLiteral("B2"), 1);
    ScriptedPrompt prompt;
    f.open();
    f.enterReader(QStringLiteral("R1"));
    f.enterItem(QStringLiteral("B1"));
    f.enterItem(QStringLiteral("B2"));
    f.w->ListView1->setCurrentItem(f.w->ListView1->topLevelItem(0));
    // The first confirmation is answered No and the second Yes. Both ask about the current row,
    // B1, with identical text.
    prompt.answers << false << true;
    f.w->Button6->click();
    EXPECT_EQ(f.pendingNumbers(), (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
    f.w->Button6->click();
    EXPECT_EQ(prompt.messages, QStringList(2, QStringLiteral("您是否要删除\" B1\",\"书名B1\"")));
    EXPECT_EQ(f.pendingNumbers(), QStringList{QStringLiteral("B2")});
    EXPECT_EQ(f.w->countLabel->text(), QStringLiteral("1"));
    // Button2 drops every pending row and unloads the reader without storing any loan.
    f.w->Button2->click();
    EXPECT_TRUE(f.pendingNumbers().isEmpty());
    EXPECT_FALSE(f.w->loadedReader());
    EXPECT_EQ(f.number(QStringLiteral("select count(*) from 借出记录")), 0);
}

// Loading another reader keeps the pending rows; they go to the reader loaded
// at lending time, due after that reader's loan period.
TEST(LendingWindow, ReaderSwitchKeepsThePendingRows)
{
    Window f;
    // 教师 gets a 60-day period, so the due date below shows whose category was used.
    f.category(QStringLiteral("教师"), 10, 60);
    f.reader(QStringLiteral("R1"));
    f.reader(QStringLiteral("T1"), {}, QStringLiteral("教师"));
    f.item(QStringLiteral("B1"), 1);
    ScriptedPrompt prompt;
    f.open();
    f.enterReader(QStringLiteral("R1"));
    f.enterItem(QStringLiteral("B1"));
    f.enterReader(QStringLiteral("T1"));
    EXPECT_EQ(f.pendingNumbers(), QStringList{QStringLiteral("B1")});
    f.w->Button1->click();
    const auto loan = f.db().first(QStringLiteral("select 读者编号, 应还日期 from 借出记录"));
    ASSERT_TRUE(loan);
    EXPECT_EQ(loan->value(0).toString(), QStringLiteral("T1"));
    // 60 days is T1's period: T1 is the reader loaded when Button1 was clicked.
    EXPECT_EQ(Db::toDate(loan->value(1)), f.clock.today().addDays(60));
}

TEST(LendingWindow, SeveralCopiesUnderOneBarcodeArePicked)
{
    Window f;
    f.reader(QStringLiteral("R1"));
    for (const char* no : {"C1", "C2", "C3"})
        f.item(QString::fromUtf8(no), 1, QStringLiteral("普通"), QStringLiteral("图书"), QStringLiteral("978"));
    ScriptedPrompt prompt;
    f.open();
    // A barcode search with several matches opens TBorrowOptBarCodeFm instead of adding a row.
    f.w->RadioButton4->setChecked(true);
    f.enterReader(QStringLiteral("R1"));
    f.enterItem(QStringLiteral("978"));
    auto* picker = f.registry.find<TBorrowOptBarCodeFm>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->grid->rowCount(), 3);
    picker->grid->setCurrentRow(1);
    picker->Button1->click();
    EXPECT_EQ(f.pendingNumbers(), QStringList{QStringLiteral("C2")});
}

TEST(LendingWindow, PickersFindReadersAndItems)
{
    Window f;
    f.reader(QStringLiteral("R1"));
    f.reader(QStringLiteral("R20"));
    // R20's name holds a literal % and its py is ZS, for the searches below.
    f.db().execute(QStringLiteral("update 读者库 set 读者姓名 = '张%三', py = 'ZS' where 读者编号 = 'R20'"));
    f.item(QStringLiteral("B1"), 1);
    f.item(QStringLiteral("B22"), 1, QStringLiteral("普通"), QStringLiteral("图书"), QStringLiteral("690022"));
    f.db().execute(QStringLiteral("update 图书 set py = 'XYJ' where 编号 = 'B22'"));
    ScriptedPrompt prompt;
    f.open();

    QTest::mouseDClick(f.w->Edit1, Qt::LeftButton);
    auto* readers = f.registry.find<TBorrowOptRdFm>();
    ASSERT_NE(readers, nullptr);
    EXPECT_EQ(readers->windowTitle(), QStringLiteral("选择"));
    EXPECT_EQ(readers->grid->rowCount(), 2);
    struct Search {
        QLineEdit* box;
        const char* typed;
        int rows;
    } searches[] = {{readers->Edit1, "%", 1}, {readers->Edit1, "zs", 1}, {readers->Edit1, "李", 0},
                    {readers->Edit2, "2", 1}, {readers->Edit2, "R", 2}};
    for (const Search& s : searches) {
        SCOPED_TRACE(s.typed);
        s.box->setText(QString::fromUtf8(s.typed));
        QTest::keyClick(s.box, Qt::Key_Return);
        EXPECT_EQ(readers->grid->rowCount(), s.rows);
    }
    readers->Edit2->setText(QStringLiteral("20"));
    QTest::keyClick(readers->Edit2, Qt::Key_Return);
    readers->grid->setCurrentRow(0);
    // After narrowing the list to "20", confirming row 0 loads R20 into the lending window.
    readers->Button1->click();
    EXPECT_EQ(f.shown("读者编号"), QStringLiteral("R20"));

    // By barcode, the item picker hands over the barcode.
    f.w->RadioButton4->setChecked(true);
    QTest::mouseDClick(f.w->Edit2, Qt::LeftButton);
    auto* items = f.registry.find<TBorrowOptBkFm>();
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->grid->rowCount(), 2);
    // "xy" matches B22's py XYJ, which leaves one row.
    items->Edit1->setText(QStringLiteral("xy"));
    QTest::keyClick(items->Edit1, Qt::Key_Return);
    ASSERT_EQ(items->grid->rowCount(), 1);
    items->grid->setCurrentRow(0);
    // Confirming puts B22's barcode into Edit2 and adds B22 as a pending row without any message.
    items->Button1->click();
    EXPECT_EQ(f.w->Edit2->text(), QStringLiteral("690022"));
    EXPECT_EQ(f.pendingNumbers(), QStringList{QStringLiteral("B22")});
    EXPECT_EQ(prompt.messages, QStringList());
}

TEST(LendingWindow, UnreturnedLoansOfTheLoadedReader)
{
    Window f;
    f.reader(QStringLiteral("R1"));
    f.reader(QStringLiteral("R2"));
    f.openLoan(QStringLiteral("R1"), QStringLiteral("B1"), QStringLiteral("普通"));
    f.openLoan(QStringLiteral("R1"), QStringLiteral("B2"), QStringLiteral("普通"));
    f.openLoan(QStringLiteral("R2"), QStringLiteral("B3"), QStringLiteral("普通"));
    // B2 is marked returned, so only B1 of R1's two loans counts as unreturned, and B3 belongs to
    // R2.
    f.db().execute(QStringLiteral("update 借出记录 set 已还 = '是' where 编号 = 'B2'"));
    ScriptedPrompt prompt;
    f.open();
    f.w->Button8->click();
    auto* viewer = f.registry.find<TBorrowRdJieYueJiLuFm>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("读者未还信息显示"));
    EXPECT_EQ(viewer->grid->rowCount(), 0); // no reader loaded
    viewer->Button1->click();
    // Runs pending deferred deletions so the closed viewer is gone before the registry is searched
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.enterReader(QStringLiteral("R1"));
    f.w->Button8->click();
    viewer = f.registry.find<TBorrowRdJieYueJiLuFm>();
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->grid->rowCount(), 1);
    EXPECT_EQ(viewer->grid->value(0, QStringLiteral("编号")).toString(), QStringLiteral("B1"));
}

TEST(LendingWindow, F6AsksForTheReturningWindow)
{
    Window f;
    ScriptedPrompt prompt;
    f.open();
    QSignalSpy asked(f.w.get(), &TBkBorrowFm::returnRequested);
    // F6 is bound to returnAction. Pressing it while Edit1 has focus emits returnRequested once.
    EXPECT_EQ(f.w->returnAction->shortcut(), QKeySequence(Qt::Key_F6));
    QTest::keyClick(f.w->Edit1, Qt::Key_F6);
    EXPECT_EQ(asked.count(), 1);
}
