/*
 * Tests ReturnDesk, which posts the return of one loan, and LoanFigures, which works out the days
 * kept, rent, overdue days and fine for a loan. giveBack takes a loan id and the operator's typed
 * Entry and checks every box before writing anything. It then marks the loan returned, restores
 * the copy count unless the item was lost, lowers the reader's unreturned count and debits rent
 * and fine from the card. It reports whether it posted, a message, notes about anything unusual
 * and the new balance. Rent and fines follow the 启用租金功能 and 启用超期罚金 switches in the shared state,
 * and the clock fixes today at 2024-03-20.
 */
#include "circulation/ReturnDesk.h"
#include "circulation/ReturnFixture.h"
#include "support/Together.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace shelvar;
using test::LoanDesk;
using test::yuan;

namespace {

// Builds a date-time at the given hour and minute, midnight by default, for the loan dates in the
// figure cases.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

struct ReturnDeskFixture : LoanDesk {
    // Declared after the base desk, so db(), state and clock already exist when the ReturnDesk is
    // built over them.
    ReturnDesk desk{db(), state, clock};
    ReturnDeskFixture()
    {
        addReader(QStringLiteral("R1"), QStringLiteral("张三"), QStringLiteral("C1"));
        addBook(QStringLiteral("B1"), QStringLiteral("红楼梦"), 3);
        setToday(QDate(2024, 3, 20));
    }
    // Returns an Entry with only the two boxes most tests need; rent defaults to 0, which matters
    // only when rent is on.
    ReturnDesk::Entry entry(const QString& days, const QString& rent = QStringLiteral("0"))
    {
        ReturnDesk::Entry e;
        e.daysKept = days;
        e.rent = rent;
        return e;
    }
};

} // namespace

TEST(ReturnFigures, WorkedExamples)
{
    struct Case {
        const char* name;
        QDateTime lent, due;
        const char* rentPerDay;
        int days;
        const char* rent;
        int overdue;
        const char* fine;
    };
    // Fixed here rather than read from the clock, because LoanFigures::of takes today as an
    // argument.
    const QDate today(2024, 3, 20);
    // Each row traces one loan to 2024-03-20 with a fine of 0.1 per overdue day. Overdue five
    // days: lent 03-01 and due 03-15, so 20 - 1 = 19 days at 0.2 is 3.8, and 20 - 15 = 5 overdue
    // days give 0.5. A same-day loan counts 1 day. Across the leap day, 02-01 to 03-20 is 48 days
    // and 02-15 to 03-20 is 34 overdue, a fine of 3.4. Without dates, 1 day is kept and nothing is
    // overdue.
    const Case cases[] = {
        {"same day", at(2024, 3, 20), at(2024, 4, 3), "0.3", 1, "0.3", -14, "0"},
        {"overdue five days", at(2024, 3, 1), at(2024, 3, 15), "0.2", 19, "3.8", 5, "0.5"},
        {"due today", at(2024, 3, 6), at(2024, 3, 20), "0", 14, "0", 0, "0"},
        {"early", at(2024, 3, 10), at(2024, 3, 24), "0.15", 10, "1.5", -4, "0"},
        {"lent in the future keeps absolute days", at(2024, 3, 23), at(2024, 4, 6), "1", 3, "3", -17, "0"},
        {"lent with a time of day drops the part day", at(2024, 3, 1, 18), at(2024, 3, 15), "1", 18, "18", 5, "0.5"},
        {"due late in the day rounds down", at(2024, 3, 1), at(2024, 3, 19, 18), "0", 19, "0", 0, "0"},
        {"due early in the day rounds up", at(2024, 3, 1), at(2024, 3, 19, 6), "0", 19, "0", 1, "0.1"},
        {"no dates", QDateTime(), QDateTime(), "2", 1, "2", 0, "0"},
        {"across a leap day", at(2024, 2, 1), at(2024, 2, 15), "0.01", 48, "0.48", 34, "3.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The amounts are compared as strings, so they must print without trailing zeros, for
        // example 3.8 rather than 3.80.
        const LoanFigures f = LoanFigures::of(c.lent, c.due, yuan(c.rentPerDay), yuan("0.1"), today);
        EXPECT_EQ(f.daysKept, c.days);
        EXPECT_EQ(f.rentDue.toString(), QString::fromLatin1(c.rent));
        EXPECT_EQ(f.overdueDays, c.overdue);
        EXPECT_EQ(f.fine.toString(), QString::fromLatin1(c.fine));
    }
}

TEST(ReturnSearch, NeedsOneBoxWithMoreThanBlanksAndKeepsQuotes)
{
    // All three boxes are empty or whitespace only, so there is nothing to search on and no
    // statement is built.
    EXPECT_FALSE(ReturnDesk::openLoans(QString(), QStringLiteral("   "), QStringLiteral("\t")));
    // The item and reader boxes each carry a quote and some surrounding blanks; the empty middle
    // box adds no condition.
    const auto s = ReturnDesk::openLoans(QStringLiteral(" B'1 "), QString(), QStringLiteral("R\"2"));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->sql.endsWith(QStringLiteral(" from 借出记录 where 已还 = ? and 编号 = ? and 读者编号 = ?"))) << s->sql.toStdString();
    // The blanks are trimmed, but the quotes reach the query untouched as bound parameters, after
    // the 否 that limits the search to open loans.
    EXPECT_EQ(s->params, (QVariantList{QStringLiteral("否"), QStringLiteral("B'1"), QStringLiteral("R\"2")}));
}

TEST(ReturnDesk, OverdueLoanChargesRentAndFineToTheCard)
{
    ReturnDeskFixture d;
    d.state.启用租金功能 = d.state.启用超期罚金 = true;
    d.state.超期每日罚金 = yuan("0.1");
    d.setBalance(QStringLiteral("R1"), yuan("10"));
    // Lent 03-01 and due 03-15 at 0.2 a day, this loan has 19 days kept and 5 days overdue at 0.1.
    const qint64 id = d.lend(QStringLiteral("R1"), QStringLiteral("B1"), QDate(2024, 3, 1), QDate(2024, 3, 15), yuan("0.2"));
    const LoanFigures f = d.desk.figures(d.loan(id));
    EXPECT_EQ(d.desk.fineNotice(f), QStringLiteral("超期罚金是:0.5 元."));

    // The boxes are filled with the computed figures, as the window would offer them.
    const auto out = d.desk.giveBack(id, d.entry(QString::number(f.daysKept), f.rentDue.toString()));
    EXPECT_TRUE(out.returned);
    EXPECT_EQ(out.message, QStringLiteral("归还完毕!"));
    // There are no notes here: the balance stays above zero and both the item and reader rows
    // exist.
    EXPECT_TRUE(out.notes.isEmpty()) << out.notes.join('\n').toStdString();
    const QSqlRecord loan = d.loan(id);
    EXPECT_EQ(loan.value(QStringLiteral("已还")).toString(), QStringLiteral("是"));
    // Stored at midnight of today, even though the clock reads 15:45.
    EXPECT_EQ(Db::toDateTime(loan.value(QStringLiteral("归还日期"))), at(2024, 3, 20));
    EXPECT_EQ(loan.value(QStringLiteral("归还经手人")).toString(), QStringLiteral("管理员甲"));
    EXPECT_EQ(loan.value(QStringLiteral("实际租期")).toInt(), 19);
    EXPECT_EQ(Money::fromVariant(loan.value(QStringLiteral("实际租金"))), yuan("3.8"));
    EXPECT_EQ(Money::fromVariant(loan.value(QStringLiteral("罚金"))), yuan("0.5"));
    EXPECT_EQ(d.balance(QStringLiteral("R1")), yuan("5.7")); // 10 - 19 x 0.2 - 0.5
    EXPECT_EQ(out.balance, yuan("5.7"));
    EXPECT_EQ(d.unreturned(QStringLiteral("R1")), 0);
    // There were 3 copies and one was lent, so the return brings the count back to 3.
    EXPECT_EQ(d.copies(QStringLiteral("B1")), 3);
}

TEST(ReturnDesk, WithoutRentOrFinesNothingIsChargedOrStored)
{
    ReturnDeskFixture d;
    d.state.超期每日罚金 = yuan("0.1");
    d.setBalance(QStringLiteral("R1"), yuan("2"));
    const qint64 id = d.lend(QStringLiteral("R1"), QStringLiteral("B1"), QDate(2024, 3, 1), QDate(2024, 3, 15), yuan("0.2"));
    const LoanFigures f = d.desk.figures(d.loan(id));
    // The fine is worked out even with fines off; only the notice and the posting depend on the
    // switch.
    EXPECT_EQ(f.fine, yuan("0.5")); // computed all the same
    EXPECT_FALSE(d.desk.fineNotice(f));
    // The rent box is not read when rent is off.
    ASSERT_TRUE(d.desk.giveBack(id, d.entry(QStringLiteral("19"), QStringLiteral("abc"))).returned);
    const QSqlRecord loan = d.loan(id);
    // With their switches off, the rent and fine columns stay null rather than zero, and the card
    // is untouched.
    EXPECT_TRUE(loan.value(QStringLiteral("实际租金")).isNull());
    EXPECT_TRUE(loan.value(QStringLiteral("罚金")).isNull());
    EXPECT_EQ(d.balance(QStringLiteral("R1")), yuan("2"));
}

TEST(ReturnDesk, LostCopiesStayOffTheShelfDamagedOnesComeBack)
{
    struct Case { const char* condition; int copiesAfter; };
    // Each condition runs on a fresh desk with 3 copies and one lent: 完好 and 破损 put the copy back,
    // while 丢失 leaves 2.
    for (const Case c : {Case{"完好", 3}, Case{"破损", 3}, Case{"丢失", 2}}) {
        SCOPED_TRACE(c.condition);
        ReturnDeskFixture d;
        const qint64 id = d.lend(QStringLiteral("R1"), QStringLiteral("B1"), QDate(2024, 3, 10), QDate(2024, 4, 9));
        auto e = d.entry(QStringLiteral("10"));
        e.condition = QString::fromUtf8(c.condition);
        e.compensation = QStringLiteral("12.5");
        e.remark = QStringLiteral("封面有水渍");
        ASSERT_TRUE(d.desk.giveBack(id, e).returned);
        EXPECT_EQ(d.copies(QStringLiteral("B1")), c.copiesAfter);
        const QSqlRecord loan = d.loan(id);
        EXPECT_EQ(loan.value(QStringLiteral("物品状况")).toString(), QString::fromUtf8(c.condition));
        EXPECT_EQ(Money::fromVariant(loan.value(QStringLiteral("赔偿金额"))), yuan("12.5"));
        EXPECT_EQ(loan.value(QStringLiteral("归还备注")).toString(), QStringLiteral("封面有水渍"));
        EXPECT_EQ(d.balance(QStringLiteral("R1")), Money{}); // compensation is recorded, not debited
    }
}

TEST(ReturnDesk, PeriodicalsComeBackToTheirOwnTable)
{
    ReturnDeskFixture d;
    // The periodical reuses the number B1, so the counts below show the copy goes back to the
    // table named by the loan's kind, not to the book with the same number.
    d.addPeriodical(QStringLiteral("B1"), QStringLiteral("读者文摘"), 2);
    const qint64 id = d.lend(QStringLiteral("R1"), QStringLiteral("B1"), QDate(2024, 3, 10), QDate(2024, 4, 9), {},
                             QStringLiteral("期刊"));
    ASSERT_TRUE(d.desk.giveBack(id, d.entry(QStringLiteral("10"))).returned);
    EXPECT_EQ(d.copies(QStringLiteral("B1"), QStringLiteral("期刊")), 2);
    EXPECT_EQ(d.copies(QStringLiteral("B1")), 3);
}

TEST(ReturnDesk, UnreturnedCountNeverGoesBelowZero)
{
    ReturnDeskFixture d;
    const qint64 id = d.lend(QStringLiteral("R1"), QStringLiteral("B1"), QDate(2024, 3, 10), QDate(2024, 4, 9));
    // Forced to 0 while a loan is still open, so lowering it by one would go negative.
    d.db().execute(QStringLiteral("update 读者库 set 未还数量 = 0"));
    ASSERT_TRUE(d.desk.giveBack(id, d.entry(QStringLiteral("10"))).returned);
    EXPECT_EQ(d.unreturned(QStringLiteral("R1")), 0);
}

TEST(ReturnDesk, BalanceMayGoBelowZeroAndIsSaidSo)
{
    ReturnDeskFixture d;
    d.state.启用租金功能 = true;
    d.setBalance(QStringLiteral("R1"), yuan("1"));
    // The card starts at 1 and the typed rent of 4.5 is debited in full, giving 1 - 4.5 = -3.5,
    // and one note carries the negative balance.
    const qint64 id = d.lend(QStringLiteral("R1"), QStringLiteral("B1"), QDate(2024, 3, 10), QDate(2024, 4, 9), yuan("0.45"));
    const auto out = d.desk.giveBack(id, d.entry(QStringLiteral("10"), QStringLiteral("4.5")));
    ASSERT_TRUE(out.returned);
    EXPECT_EQ(d.balance(QStringLiteral("R1")), yuan("-3.5"));
    EXPECT_EQ(out.balance, yuan("-3.5"));
    ASSERT_EQ(out.notes.size(), 1);
    EXPECT_TRUE(out.notes[0].contains(QStringLiteral("-3.5"))) << out.notes[0].toStdString();
}

TEST(ReturnDesk, TypedFiguresAreStoredAndDebited)
{
    ReturnDeskFixture d;
    d.state.启用租金功能 = true;
    const qint64 id = d.lend(QStringLiteral("R1"), QStringLiteral("B1"), QDate(2024, 3, 10), QDate(2024, 4, 9), yuan("0.45"));
    // Typed figures override computed ones: the blanks around 7 are trimmed, and only the typed
    // rent of 2.25 is debited.
    ASSERT_TRUE(d.desk.giveBack(id, d.entry(QStringLiteral(" 7 "), QStringLiteral("2.25"))).returned);
    EXPECT_EQ(d.loan(id).value(QStringLiteral("实际租期")).toInt(), 7);
    EXPECT_EQ(Money::fromVariant(d.loan(id).value(QStringLiteral("实际租金"))), yuan("2.25"));
    EXPECT_EQ(d.balance(QStringLiteral("R1")), yuan("-2.25"));
}

TEST(ReturnDesk, BadFiguresAreRefusedAndNothingIsPosted)
{
    struct Case { const char* days; const char* rent; const char* compensation; const char* condition; const char* says; };
    // Days must be a whole number of at least 1, and 36501 is already refused. Rent must be a
    // plain amount that is not negative, and it may not be empty while rent is on. Compensation
    // may be empty but not malformed or negative. The condition must be one the desk knows. A
    // comma is never taken as a decimal point.
    const Case cases[] = {
        {"abc", "1", "", "完好", "实际租期"},   {"-1", "1", "", "完好", "实际租期"},
        {"0", "1", "", "完好", "实际租期"},     {"1e9", "1", "", "完好", "实际租期"},
        {"36501", "1", "", "完好", "实际租期"}, {"2.5", "1", "", "完好", "实际租期"},
        {"3", "abc", "", "完好", "实际租金"},   {"3", "", "", "完好", "实际租金"},
        {"3", "-2", "", "完好", "实际租金"},    {"3", "1,5", "", "完好", "实际租金"},
        {"3", "1", "1,5", "完好", "赔偿金额"},  {"3", "1", "--2", "完好", "赔偿金额"},
        {"3", "1", "-2", "完好", "赔偿金额"},   {"3", "1", "", "烧毁", "物品状况"},
        {"3", "99999999999999", "", "完好", "金额超出范围"},
    };
    ReturnDeskFixture d;
    d.state.启用租金功能 = d.state.启用超期罚金 = true;
    d.setBalance(QStringLiteral("R1"), yuan("-2")); // the largest rent would take it past the limit
    // The same open loan is offered in every case, so each refusal must leave it open for the
    // next.
    const qint64 id = d.lend(QStringLiteral("R1"), QStringLiteral("B1"), QDate(2024, 3, 10), QDate(2024, 4, 9), yuan("1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days + std::string(" / ") + c.rent + " / " + c.compensation + " / " + c.condition);
        ReturnDesk::Entry e;
        e.daysKept = QString::fromUtf8(c.days);
        e.rent = QString::fromUtf8(c.rent);
        e.compensation = QString::fromUtf8(c.compensation);
        e.condition = QString::fromUtf8(c.condition);
        const auto out = d.desk.giveBack(id, e);
        EXPECT_FALSE(out.returned);
        // says names the box at fault, or the range error for the rent that would push the balance
        // past its limit.
        EXPECT_TRUE(out.message.contains(QString::fromUtf8(c.says))) << out.message.toStdString();
    }
    // After all fifteen refusals nothing has been posted: the loan is still open, copies are 3 - 1
    // = 2, one loan is unreturned and the balance is still -2.
    EXPECT_EQ(d.loan(id).value(QStringLiteral("已还")).toString(), QStringLiteral("否"));
    EXPECT_EQ(d.copies(QStringLiteral("B1")), 2);
    EXPECT_EQ(d.unreturned(QStringLiteral("R1")), 1);
    EXPECT_EQ(d.balance(QStringLiteral("R1")), yuan("-2"));
}

TEST(ReturnDesk, MissingItemOrReaderDoesNotBlockTheReturnAndIsNamed)
{
    ReturnDeskFixture d;
    d.state.启用租金功能 = true;
    d.setBalance(QStringLiteral("R1"), yuan("5"));
    const qint64 noItem = d.lend(QStringLiteral("R1"), QStringLiteral("B1"), QDate(2024, 3, 10), QDate(2024, 4, 9));
    // Deleting every book leaves the loan with no item row; the return still posts, and its note
    // names the missing item by kind and number.
    d.db().execute(QStringLiteral("delete from 图书"));
    auto out = d.desk.giveBack(noItem, d.entry(QStringLiteral("10"), QStringLiteral("1")));
    ASSERT_TRUE(out.returned);
    ASSERT_EQ(out.notes.size(), 1);
    EXPECT_TRUE(out.notes[0].contains(QStringLiteral("图书 B1"))) << out.notes[0].toStdString();
    EXPECT_EQ(d.unreturned(QStringLiteral("R1")), 0);
    // The rent of 1 is debited, so 5 - 1 = 4, because the reader still exists here.
    EXPECT_EQ(d.balance(QStringLiteral("R1")), yuan("4"));

    d.addBook(QStringLiteral("B2"), QStringLiteral("西游记"), 1);
    const qint64 noReader = d.lend(QStringLiteral("R1"), QStringLiteral("B2"), QDate(2024, 3, 10), QDate(2024, 4, 9));
    // With no reader row there is no counter or card to update, so out.balance has no value, while
    // the loan is still marked returned and the copy shelved.
    d.db().execute(QStringLiteral("delete from 读者库"));
    out = d.desk.giveBack(noReader, d.entry(QStringLiteral("10"), QStringLiteral("1")));
    ASSERT_TRUE(out.returned);
    ASSERT_EQ(out.notes.size(), 1);
    EXPECT_TRUE(out.notes[0].contains(QStringLiteral("读者 R1"))) << out.notes[0].toStdString();
    EXPECT_FALSE(out.balance);
    EXPECT_EQ(d.copies(QStringLiteral("B2")), 1);
    EXPECT_EQ(d.loan(noReader).value(QStringLiteral("已还")).toString(), QStringLiteral("是"));
}

TEST(ReturnDesk, ALoanIsNeverReturnedTwice)
{
    ReturnDeskFixture d;
    d.state.启用租金功能 = true;
    const qint64 id = d.lend(QStringLiteral("R1"), QStringLiteral("B1"), QDate(2024, 3, 10), QDate(2024, 4, 9), yuan("1"));
    ASSERT_TRUE(d.desk.giveBack(id, d.entry(QStringLiteral("10"), QStringLiteral("10"))).returned);
    // The second call finds the loan already returned and changes no copy, counter or balance, so
    // the card shows a single debit of 10.
    const auto again = d.desk.giveBack(id, d.entry(QStringLiteral("10"), QStringLiteral("10")));
    EXPECT_FALSE(again.returned);
    EXPECT_EQ(again.message, ReturnDesk::alreadyReturnedMessage());
    EXPECT_EQ(d.copies(QStringLiteral("B1")), 3);
    EXPECT_EQ(d.balance(QStringLiteral("R1")), yuan("-10"));
    // id + 100 names no loan here, and it is refused as well.
    EXPECT_FALSE(d.desk.giveBack(id + 100, d.entry(QStringLiteral("1"), QStringLiteral("1"))).returned);
}

// Four workstations return the same twelve loans of one reader at once, each
// in its own order: every loan is returned exactly once, and the counters and
// the balance agree with the loan rows afterwards.
TEST(ReturnDesk, WorkstationsReturningTheSameLoansReturnEachOnce)
{
    ReturnDeskFixture d;
    d.state.启用租金功能 = true;
    d.addBook(QStringLiteral("B2"), QStringLiteral("西游记"), 12);
    QList<qint64> ids;
    // Twelve loans alternate between B2 and B1, each at 0.5 a day.
    for (int i = 0; i < 12; ++i)
        ids << d.lend(QStringLiteral("R1"), i % 2 ? QStringLiteral("B1") : QStringLiteral("B2"), QDate(2024, 3, 10),
                      QDate(2024, 4, 9), yuan("0.5"));
    // Counts are forced to match all twelve loans being out, so afterwards the copy total and the
    // unreturned count must equal what the loan rows say.
    d.db().execute(QStringLiteral("update 图书 set 数量 = 0")); // every copy is out
    d.db().execute(QStringLiteral("update 读者库 set 未还数量 = 12"));
    std::atomic<int> returned = 0, refused = 0;
    test::together(d.t.location(), 4, [&](Db& db, int worker) {
        ReturnDesk desk(db, d.state, d.clock);
        for (int i = 0; i < ids.size(); ++i) {
            // Steps 1, 5, 7 and 11 share no factor with 12, so (i * step + worker * 3) mod 12
            // visits every loan once per worker, each worker from its own start and in its own
            // order. For example, worker 1 goes 3, 8, 1, 6 and so on.
            const int step[] = {1, 5, 7, 11}; // each a different walk through all twelve
            const qint64 id = ids[(i * step[worker] + worker * 3) % ids.size()];
            // Every entry types a rent of 5, so each successful return debits exactly 5.
            const auto out = desk.giveBack(id, d.entry(QStringLiteral("10"), QStringLiteral("5")));
            (out.returned ? returned : refused)++;
            if (!out.returned) {
                EXPECT_EQ(out.message, ReturnDesk::alreadyReturnedMessage());
            }
        }
    });
    // Every figure is tied to the number of successful returns, so a loan posted twice, or an
    // update lost between workers, would put them out of step.
    EXPECT_EQ(returned.load(), d.count("select count(*) from 借出记录 where 已还 = ?", {QStringLiteral("是")}));
    EXPECT_EQ(d.count("select count(*) from 借出记录 where 已还 = ?", {QStringLiteral("否")}), 12 - returned.load());
    EXPECT_EQ(d.unreturned(QStringLiteral("R1")), 12 - returned.load());
    EXPECT_EQ(d.count("select sum(数量) from 图书"), returned.load());
    EXPECT_EQ(d.balance(QStringLiteral("R1")), yuan("-5") * returned.load());
    // Four workers times twelve loans make 48 attempts: 12 succeed and 36 are refused as already
    // returned.
    EXPECT_EQ(returned.load(), 12); // each worker walks every loan
    EXPECT_EQ(refused.load(), 36);
}
