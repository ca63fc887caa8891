/*
 * Drives TBkReturnFm, the return window, over a desk with readers R1 and R2, books B1 to B3 of 2
 * copies each at 三楼A架, and today set to 2024-03-20. A search by item number, barcode, reader
 * number or card number fills the grid with open loans. The current row's loan shows in the DBEdit
 * boxes and its computed figures in Edit4 to Edit7. Button1 posts the current loan through the
 * same checks ReturnDesk makes, then drops it from the grid and moves to the next row.
 * ScriptedPrompt records each message the window shows, so assertions read them in order.
 */
#include "circulation/BkReturnUt.h"
#include "circulation/ReturnFixture.h"
#include "support/ScriptedPrompt.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelvar;
using test::LoanDesk;
using test::ScriptedPrompt;
using test::yuan;

namespace {

struct ReturnWindowDesk : LoanDesk {
    ReturnWindowDesk()
    {
        addReader(QStringLiteral("R1"), QStringLiteral("张三"), QStringLiteral("C1"));
        addReader(QStringLiteral("R2"), QStringLiteral("李四"), QStringLiteral("C2"));
        for (const char* no : {"B1", "B2", "B3"})
            addBook(QString::fromLatin1(no), QStringLiteral("书") + QString::fromLatin1(no), 2);
        // Every book gets the same location, which the window shows in DBEdit6.
        db().execute(QStringLiteral("update 图书 set 存放位置 = ?"), {QStringLiteral("三楼A架")});
        setToday(QDate(2024, 3, 20));
    }
};

QStringList listedItems(DataGrid* grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->value(r, QStringLiteral("编号")).toString();
    return out;
}

} // namespace

TEST(ReturnWindow, OpensWithTheSettingsFieldsAndFocus)
{
    struct Case { bool rent, fines; const char* focusColumn; const char* focusBox; };
    // The last set of 图书编号, 条形码, 读者编号 wins.
    for (const Case c : {Case{false, false, nullptr, nullptr}, Case{true, true, "归还焦点图书编号", "Edit1"},
                         Case{true, false, "归还焦点条形码", "Edit2"}, Case{false, true, "归还焦点读者编号", "Edit3"}}) {
        ReturnWindowDesk d;
        d.state.启用租金功能 = c.rent;
        d.state.启用超期罚金 = c.fines;
        // The first update raises 归还焦点图书编号 whenever a case names any column, and the named column
        // is then raised too. So the second case has only 图书编号 set (Edit1), the third has 图书编号 and
        // 条形码 (Edit2), and the fourth has 图书编号 and 读者编号 (Edit3).
        d.db().execute(QStringLiteral("update 系统设置 set 归还焦点图书编号 = ?, 归还焦点条形码 = ?, 归还焦点读者编号 = ?"),
                       {c.focusColumn != nullptr, false, false});
        if (c.focusColumn)
            d.db().execute(QStringLiteral("update 系统设置 set %1 = ?").arg(QString::fromUtf8(c.focusColumn)), {true});
        TBkReturnFm w(d.db(), d.state, d.clock);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("归还操作"));
        // The rent box shows only with rent on, the overdue-days and fine boxes only with fines
        // on, the days box always, and the damage panel not at all on opening.
        EXPECT_EQ(w.Edit5->isVisibleTo(&w), c.rent);
        EXPECT_EQ(w.Edit6->isVisibleTo(&w), c.fines);
        EXPECT_EQ(w.Edit7->isVisibleTo(&w), c.fines);
        EXPECT_TRUE(w.Edit4->isVisibleTo(&w));
        EXPECT_FALSE(w.GroupBox2->isVisibleTo(&w));
        QLineEdit* focus = w.initialFocusBox();
        // With no flag set there is no initial focus box, compared here as an empty name.
        EXPECT_EQ(focus ? focus->objectName() : QString(), QString::fromLatin1(c.focusBox ? c.focusBox : ""));
        EXPECT_EQ(w.countLabel->text(), QStringLiteral("0"));
    }
}

TEST(ReturnWindow, SearchNeedsAConditionAndTakesQuotesAsTyped)
{
    ReturnWindowDesk d;
    d.addBook(QStringLiteral("B'4\""), QStringLiteral("引号书"), 1);
    d.lend(QStringLiteral("R1"), QStringLiteral("B'4\""), QDate(2024, 3, 10), QDate(2024, 4, 9));
    d.lend(QStringLiteral("R1"), QStringLiteral("B1"), QDate(2024, 3, 10), QDate(2024, 4, 9));
    ScriptedPrompt prompt;
    TBkReturnFm w(d.db(), d.state, d.clock);
    w.Edit2->setText(QStringLiteral("   "));
    // A box holding only blanks counts as no condition.
    w.Button4->click();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("请输入搜索条件!")});
    w.Edit1->setText(QStringLiteral("B'4\" "));
    // Return in the item box searches as Button4 does; the trailing blank is trimmed and the
    // quotes match the stored number as typed.
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    EXPECT_EQ(listedItems(w.grid), QStringList{QStringLiteral("B'4\"")});
    EXPECT_EQ(w.DBEdit4->text(), QStringLiteral("引号书"));
    EXPECT_EQ(w.countLabel->text(), QStringLiteral("1"));
    w.Edit1->setText(QStringLiteral("B9"));
    w.Button4->click();
    EXPECT_TRUE(listedItems(w.grid).isEmpty());
    EXPECT_TRUE(w.Edit4->text().isEmpty());
    // An empty result adds no message, so there is still only the one from before, and the days
    // box is cleared.
    EXPECT_EQ(prompt.messages.size(), 1);

    w.Edit1->clear();
    w.Edit8->setText(QStringLiteral("C9"));
    // Edit8 takes a card number: an unknown one is reported, and a known one becomes R1 in Edit3,
    // clears Edit8 and lists both of R1's loans.
    QTest::keyClick(w.Edit8, Qt::Key_Return);
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("找不到该卡号的资料!"));
    w.Edit8->setText(QStringLiteral("C1"));
    QTest::keyClick(w.Edit8, Qt::Key_Return);
    EXPECT_EQ(w.Edit3->text(), QStringLiteral("R1"));
    EXPECT_TRUE(w.Edit8->text().isEmpty());
    EXPECT_EQ(w.countLabel->text(), QStringLiteral("2"));

    w.Button2->click(); // 取消
    EXPECT_TRUE(w.Edit3->text().isEmpty());
    EXPECT_EQ(w.grid->rowCount(), 0);
    EXPECT_EQ(w.countLabel->text(), QStringLiteral("0"));
    w.Button1->click(); // nothing to return without a search
    // Both loans are still open.
    EXPECT_EQ(d.count("select count(*) from 借出记录 where 已还 = ?", {QStringLiteral("否")}), 2);
}

TEST(ReturnWindow, OverdueLoanShowsTheFineAndIsReturned)
{
    ReturnWindowDesk d;
    d.state.启用租金功能 = d.state.启用超期罚金 = true;
    d.state.超期每日罚金 = yuan("0.1");
    d.setBalance(QStringLiteral("R1"), yuan("1"));
    d.lend(QStringLiteral("R1"), QStringLiteral("B1"), QDate(2024, 3, 1), QDate(2024, 3, 15), yuan("0.2"));
    ScriptedPrompt prompt;
    TBkReturnFm w(d.db(), d.state, d.clock);
    w.Edit2->setText(QStringLiteral("B1"));
    w.Button4->click();
    // The fine notice appears as soon as the overdue loan is loaded, before anything is returned.
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("超期罚金是:0.5 元.")});
    EXPECT_EQ(w.DBEdit1->text(), QStringLiteral("R1"));
    // The loan date shows in year-month-day form.
    EXPECT_EQ(w.DBEdit5->text(), QStringLiteral("2024-03-01"));
    EXPECT_EQ(w.DBEdit6->text(), QStringLiteral("三楼A架"));
    EXPECT_EQ(w.Edit4->text(), QStringLiteral("19"));
    EXPECT_EQ(w.Edit5->text(), QStringLiteral("3.8"));
    // Due 03-15, so 5 days overdue at 0.1 gives the fine of 0.5 below, next to 19 days kept at 0.2
    // making the rent of 3.8.
    EXPECT_EQ(w.Edit6->text(), QStringLiteral("5"));
    EXPECT_EQ(w.Edit7->text(), QStringLiteral("0.5"));

    w.Button1->click();
    ASSERT_GE(prompt.messages.size(), 2);
    EXPECT_EQ(prompt.messages[1], QStringLiteral("归还完毕!"));
    // The balance went below zero, and the operator is told so.
    ASSERT_EQ(prompt.messages.size(), 3);
    // The card goes from 1 to 1 - 3.8 - 0.5 = -3.3.
    EXPECT_TRUE(prompt.messages[2].contains(QStringLiteral("-3.3"))) << prompt.messages[2].toStdString();
    EXPECT_EQ(d.balance(QStringLiteral("R1")), yuan("-3.3"));
    // There were 2 copies and one was lent, so the return brings the count back to 2.
    EXPECT_EQ(d.copies(QStringLiteral("B1")), 2);
    // With nothing left, the grid, the figure boxes and the count are all emptied.
    EXPECT_EQ(w.grid->rowCount(), 0);
    EXPECT_TRUE(w.Edit4->text().isEmpty());
    EXPECT_TRUE(w.Edit5->text().isEmpty());
    EXPECT_EQ(w.countLabel->text(), QStringLiteral("0"));
}

TEST(ReturnWindow, ThreeLoansOfOneReaderReturnOneByOne)
{
    ReturnWindowDesk d;
    d.state.启用租金功能 = d.state.启用超期罚金 = true;
    d.state.超期每日罚金 = yuan("0.1");
    d.lend(QStringLiteral("R1"), QStringLiteral("B1"), QDate(2024, 3, 1), QDate(2024, 3, 15), yuan("0.2"));
    d.lend(QStringLiteral("R1"), QStringLiteral("B2"), QDate(2024, 3, 10), QDate(2024, 3, 24), yuan("0.5"));
    // B3 is lent today but was due two days earlier, so it is overdue from its first day.
    d.lend(QStringLiteral("R1"), QStringLiteral("B3"), QDate(2024, 3, 20), QDate(2024, 3, 18), yuan("1"));
    // R2's loan of B1 does not match the search for R1.
    d.lend(QStringLiteral("R2"), QStringLiteral("B1"), QDate(2024, 3, 1), QDate(2024, 3, 15));
    d.setBalance(QStringLiteral("R1"), yuan("100"));
    ScriptedPrompt prompt;
    TBkReturnFm w(d.db(), d.state, d.clock);
    w.Edit3->setText(QStringLiteral("R1"));
    w.Button4->click();
    EXPECT_EQ(listedItems(w.grid), (QStringList{"B1", "B2", "B3"}));

    struct Figures { const char* item; const char* days; const char* rent; const char* overdue; const char* fine; };
    // After each return the next row's figures show. B2 was kept from 03-10 to 03-20, 10 days at
    // 0.5 making 5, and is due 03-24, so -4 overdue. B3, lent today, counts 1 day at 1, and is due
    // 03-18, so 2 days overdue at 0.1 make 0.2.
    const Figures next[] = {{"B2", "10", "5", "-4", "0"}, {"B3", "1", "1", "2", "0.2"}};
    for (const Figures& f : next) {
        SCOPED_TRACE(f.item);
        // Each click returns the current loan, starting with B1, and moves on to the next row.
        w.Button1->click();
        EXPECT_EQ(prompt.messages.last(), QStringLiteral("归还完毕!"));
        EXPECT_EQ(w.DBEdit3->text(), QString::fromLatin1(f.item));
        EXPECT_EQ(w.Edit4->text(), QString::fromLatin1(f.days));
        EXPECT_EQ(w.Edit5->text(), QString::fromLatin1(f.rent));
        EXPECT_EQ(w.Edit6->text(), QString::fromLatin1(f.overdue));
        EXPECT_EQ(w.Edit7->text(), QString::fromLatin1(f.fine));
    }
    EXPECT_EQ(w.countLabel->text(), QStringLiteral("1"));
    w.Button1->click();
    EXPECT_EQ(w.countLabel->text(), QStringLiteral("0"));
    EXPECT_EQ(d.unreturned(QStringLiteral("R1")), 0);
    EXPECT_EQ(d.unreturned(QStringLiteral("R2")), 1);
    // 19 x 0.2 + 0.5, then 10 x 0.5, then 1 + 0.2
    EXPECT_EQ(d.balance(QStringLiteral("R1")), yuan("89.5"));
}

TEST(ReturnWindow, AClickedRowShowsItsFiguresAndTheDamagePanelIsStored)
{
    ReturnWindowDesk d;
    d.lend(QStringLiteral("R1"), QStringLiteral("B1"), QDate(2024, 3, 1), QDate(2024, 3, 15));
    const qint64 second = d.lend(QStringLiteral("R1"), QStringLiteral("B2"), QDate(2024, 3, 12), QDate(2024, 3, 26));
    ScriptedPrompt prompt;
    TBkReturnFm w(d.db(), d.state, d.clock);
    w.Edit3->setText(QStringLiteral("R1"));
    w.Button4->click();
    // Selecting row 1 loads B2: 03-12 to 03-20 is 8 days, and with the due date 03-26 six days
    // ahead the overdue count is -6.
    w.grid->setCurrentRow(1);
    EXPECT_EQ(w.DBEdit3->text(), QStringLiteral("B2"));
    EXPECT_EQ(w.Edit4->text(), QStringLiteral("8"));
    EXPECT_EQ(w.Edit6->text(), QStringLiteral("-6"));
    // The combo shows the condition stored on the loan.
    EXPECT_EQ(w.DBComboBox1->currentText(), QStringLiteral("完好"));

    // Checking CheckBox1 reveals the damage panel, whose condition, compensation and memo go into
    // the entry.
    w.CheckBox1->setChecked(true);
    EXPECT_TRUE(w.GroupBox2->isVisibleTo(&w));
    w.DBComboBox1->setCurrentText(QStringLiteral("丢失"));
    w.DBEdit7->setText(QStringLiteral("1,5"));
    // The comma makes the compensation invalid, so nothing is posted and the loan stays open.
    w.Button1->click();
    EXPECT_TRUE(prompt.messages.last().contains(QStringLiteral("赔偿金额"))) << prompt.messages.last().toStdString();
    EXPECT_EQ(d.loan(second).value(QStringLiteral("已还")).toString(), QStringLiteral("否"));

    w.DBEdit7->setText(QStringLiteral("30"));
    w.DBMemo1->setPlainText(QStringLiteral("遗失"));
    // With the compensation now valid, an unreadable day count is the next box to be refused.
    w.Edit4->setText(QStringLiteral("abc"));
    w.Button1->click();
    EXPECT_TRUE(prompt.messages.last().contains(QStringLiteral("实际租期"))) << prompt.messages.last().toStdString();
    w.Edit4->setText(QStringLiteral("9"));
    // The typed 9 replaces the computed 8 and is the value stored.
    w.Button1->click();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("归还完毕!"));
    const QSqlRecord loan = d.loan(second);
    EXPECT_EQ(loan.value(QStringLiteral("物品状况")).toString(), QStringLiteral("丢失"));
    EXPECT_EQ(Money::fromVariant(loan.value(QStringLiteral("赔偿金额"))), yuan("30"));
    EXPECT_EQ(loan.value(QStringLiteral("归还备注")).toString(), QStringLiteral("遗失"));
    EXPECT_EQ(loan.value(QStringLiteral("实际租期")).toInt(), 9);
    EXPECT_EQ(d.copies(QStringLiteral("B2")), 1); // lost: not back on the shelf
    EXPECT_EQ(listedItems(w.grid), QStringList{QStringLiteral("B1")});
    EXPECT_EQ(w.DBComboBox1->currentText(), QStringLiteral("完好")); // the next loan's own condition
}

TEST(ReturnWindow, ALoanReturnedElsewhereMeanwhileIsNotReturnedAgain)
{
    ReturnWindowDesk d;
    const qint64 first = d.lend(QStringLiteral("R1"), QStringLiteral("B1"), QDate(2024, 3, 1), QDate(2024, 3, 15));
    d.lend(QStringLiteral("R1"), QStringLiteral("B2"), QDate(2024, 3, 1), QDate(2024, 3, 15));
    ScriptedPrompt prompt;
    TBkReturnFm w(d.db(), d.state, d.clock);
    w.Edit3->setText(QStringLiteral("R1"));
    w.Button4->click();
    ReturnDesk::Entry e;
    e.daysKept = QStringLiteral("19");
    // A second ReturnDesk on the same database returns the first loan behind the window's back.
    ASSERT_TRUE(ReturnDesk(d.db(), d.state, d.clock).giveBack(first, e).returned); // another workstation
    // The window still has that loan as current; giveBack refuses it, nothing is counted twice,
    // and the window drops the row and moves on to B2.
    w.Button1->click();
    EXPECT_EQ(prompt.messages.last(), ReturnDesk::alreadyReturnedMessage());
    EXPECT_EQ(d.copies(QStringLiteral("B1")), 2);
    EXPECT_EQ(d.unreturned(QStringLiteral("R1")), 1);
    EXPECT_EQ(listedItems(w.grid), QStringList{QStringLiteral("B2")});
    EXPECT_EQ(w.DBEdit3->text(), QStringLiteral("B2"));
}

TEST(ReturnWindow, F5AsksForTheBorrowingWindow)
{
    ReturnWindowDesk d;
    TBkReturnFm w(d.db(), d.state, d.clock);
    QSignalSpy borrow(&w, &TBkReturnFm::borrowRequested);
    QSignalSpy closed(&w, &TBkReturnFm::closed);
    w.show();
    // Waits until the window is exposed, so the key press is sent to a window that is actually
    // shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // F5 only emits borrowRequested; the window stays open until Button3, which emits closed.
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(borrow.count(), 1);
    w.Button3->click();
    EXPECT_EQ(closed.count(), 1);
}
