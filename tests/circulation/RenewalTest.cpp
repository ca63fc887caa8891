/*
 * Drives the renewal window and the Renewal class against a desk holding one open loan of B1 to
 * reader R1, lent 2026-03-01 and due 2026-03-31. The window test looks the loan up by reader and
 * item number, checks that a failed lookup or 取消 leaves saving off, then saves an earlier date and
 * reads it back through due(). The second test marks the loan returned between find and renew, so
 * renew refuses.
 */
#include "circulation/Renewal.h"
#include "circulation/ReturnFixture.h"
#include "circulation/XuJieUt.h"
#include "support/ScriptedPrompt.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace shelvar;
using test::LoanDesk;
using test::ScriptedPrompt;

namespace {

struct RenewalDesk : LoanDesk {
    qint64 loanId;
    RenewalDesk()
    {
        addReader(QStringLiteral("R1"), QStringLiteral("张三"), QStringLiteral("C1"));
        addBook(QStringLiteral("B1"), QStringLiteral("红楼梦"), 2);
        // Gives every book a barcode that differs from its item number, so the lookup below can
        // show that a barcode is not accepted in the item box.
        db().execute(QStringLiteral("update 图书 set 条形码 = ?"), {QStringLiteral("978711")});
        loanId = lend(QStringLiteral("R1"), QStringLiteral("B1"), QDate(2026, 3, 1), QDate(2026, 3, 31));
    }
    // Reads 应还日期 straight from the loan row, so checks see what renew stored rather than what the
    // window shows.
    QDate due() { return Db::toDate(loan(loanId).value(QStringLiteral("应还日期"))); }
};

} // namespace

TEST(RenewalWindow, FindsTheLoanByReaderAndItemNumberAndMovesItsDueDate)
{
    RenewalDesk d;
    ScriptedPrompt prompt;
    TXuJieFm w(d.db());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("续借"));
    EXPECT_FALSE(w.Button2->isEnabled());
    EXPECT_FALSE(w.Button3->isEnabled());

    // The barcode is not the item number; a returned loan is not found either.
    for (const char* item : {"978711", "B1 "}) {
        w.Edit1->setText(QStringLiteral("R1"));
        w.Edit2->setText(QString::fromLatin1(item));
        w.Button1->click();
        EXPECT_EQ(prompt.messages.last(), QStringLiteral("没有找到该借阅记录,请检查您输入的信息是否正确!"));
        EXPECT_FALSE(w.Button2->isEnabled());
    }

    w.Edit2->setText(QStringLiteral("B1"));
    w.Button1->click();
    EXPECT_EQ(w.DateTimePicker1->date(), QDate(2026, 3, 31));
    EXPECT_TRUE(w.Button2->isEnabled());
    w.Button3->click(); // 取消 keeps the boxes
    EXPECT_FALSE(w.Button2->isEnabled());
    // Button3 only switches saving off; Edit2 still holds B1, so the next Button1 click finds the
    // loan again without retyping.
    EXPECT_EQ(w.Edit2->text(), QStringLiteral("B1"));

    w.Button1->click();
    w.DateTimePicker1->setDate(QDate(2026, 3, 20)); // earlier than before: accepted
    // Shown first, so the hidden state checked after saving can only come from the window closing
    // itself.
    w.show();
    w.Button2->click();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("续借完毕!"));
    EXPECT_EQ(d.due(), QDate(2026, 3, 20));
    // The new due date is stored at midnight, with no time of day.
    EXPECT_EQ(Db::toDateTime(d.loan(d.loanId).value(QStringLiteral("应还日期"))).time(), QTime(0, 0));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(d.copies(QStringLiteral("B1")), 1); // nothing else changes
    EXPECT_EQ(d.unreturned(QStringLiteral("R1")), 1);
}

TEST(Renewal, ALoanReturnedMeanwhileIsNotRenewed)
{
    RenewalDesk d;
    Renewal renewal(d.db());
    const auto loan = renewal.find(QStringLiteral("R1"), QStringLiteral("B1"));
    ASSERT_TRUE(loan);
    d.db().execute(QStringLiteral("update 借出记录 set 已还 = ?"), {QStringLiteral("是")});
    // The update marks every loan returned, so the id found above now names a returned loan, and
    // renew answers goneMessage() without touching 应还日期.
    EXPECT_EQ(renewal.renew(loan->id, QDate(2026, 5, 1)), Renewal::goneMessage());
    EXPECT_EQ(d.due(), QDate(2026, 3, 31));
}
