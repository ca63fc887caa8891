/*
 * Tests book reservations through the TReserveFm window, which lists, adds and cancels them, and
 * through the Reservations class, which reserves and expires them. A reservation is the pair 预定状况
 * (the holding reader's number) and 预定到期时间 (when it lapses) on a 图书 or 期刊 row. The desk helpers
 * write and read those two columns directly, so each test can set up holdings without the window
 * and then check what the window or class left behind. Reservations lapse against the desk's own
 * clock, so moving that clock forward is how a test lets one run out.
 */
#include "circulation/Reservations.h"
#include "circulation/ReserveUt.h"
#include "circulation/ReturnFixture.h"
#include "support/ScriptedPrompt.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include "support/Together.h"

#include <atomic>
#include <mutex>
#include <gtest/gtest.h>

using namespace shelvar;
using test::LoanDesk;
using test::ScriptedPrompt;

namespace {

struct ReservationDesk : LoanDesk {
    ReservationDesk()
    {
        addReader(QStringLiteral("R1"), QStringLiteral("张三"), QStringLiteral("C1"));
        addReader(QStringLiteral("R2"), QStringLiteral("李四"), QStringLiteral("C2"));
        addBook(QStringLiteral("B1"), QStringLiteral("红楼梦"));
        addBook(QStringLiteral("B2"), QStringLiteral("西游记"));
        addPeriodical(QStringLiteral("Q1"), QStringLiteral("读者文摘"));
    }
    // Writes both reservation columns of one row with no checks at all; table is a table name
    // placed into the SQL text.
    void reserveDirectly(const char* table, const char* item, const char* reader, const QDateTime& until)
    {
        db().execute(QStringLiteral("update %1 set 预定状况 = ?, 预定到期时间 = ? where 编号 = ?").arg(QString::fromUtf8(table)),
                     {QString::fromLatin1(reader), until, QString::fromLatin1(item)});
    }
    QString holder(const char* table, const char* item)
    {
        return db().scalar(QStringLiteral("select 预定状况 from %1 where 编号 = ?").arg(QString::fromUtf8(table)),
                           {QString::fromLatin1(item)}).toString();
    }
    // Counts a row as reserved if either column is set, so a row with only an expiry left still
    // counts.
    int reserved(const char* table)
    {
        return db().scalar(QStringLiteral("select count(*) from %1 where 预定状况 is not null or 预定到期时间 is not null")
                               .arg(QString::fromUtf8(table))).toInt();
    }
};

// Renders each grid row as 编号:预定状况, for example B1:R1, so a whole listing compares in one
// assertion.
QStringList listed(DataGrid* grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->value(r, QStringLiteral("编号")).toString() + QLatin1Char(':') +
                   grid->value(r, QStringLiteral("预定状况")).toString();
    return out;
}

} // namespace

TEST(ReservationWindow, ListsBooksOnlyAndCancelsTheirReservationsOnly)
{
    ReservationDesk d;
    const QDateTime later = d.clock.now().addDays(3);
    d.reserveDirectly("图书", "B1", "R1", later);
    d.reserveDirectly("期刊", "Q1", "R2", later);
    TReserveFm w(d.db(), d.clock);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("读者预定信息"));
    // Q1 is reserved too, but it is a 期刊 row, so only the book is listed.
    EXPECT_EQ(listed(w.grid), QStringList{QStringLiteral("B1:R1")});

    d.reserveDirectly("图书", "B2", "R2", later);
    // The grid does not follow the database by itself; B2 appears only after 刷新.
    EXPECT_EQ(listed(w.grid).size(), 1);
    w.Button2->trigger(); // 刷新
    EXPECT_EQ(listed(w.grid), (QStringList{"B1:R1", "B2:R2"}));

    // Leaves B2 with an expiry but no holder; the book count reaching zero below shows that
    // cancelling clears rows like this one too.
    d.db().execute(QStringLiteral("update 图书 set 预定状况 = null, 预定到期时间 = ? where 编号 = ?"), {later, QStringLiteral("B2")});
    w.Button1->trigger(); // 取消全部预定, without a question
    EXPECT_TRUE(listed(w.grid).isEmpty());
    EXPECT_EQ(d.reserved("图书"), 0);
    // Q1 keeps its reservation, so cancelling touches the 图书 table only.
    EXPECT_EQ(d.reserved("期刊"), 1);
}

TEST(ReservationWindow, ReservesABookForAReaderUntilADate)
{
    ReservationDesk d;
    ScriptedPrompt prompt;
    TReserveFm w(d.db(), d.clock);
    struct Case { const char* reader; const char* item; int daysAhead; const char* says; };
    // Each case must be refused with a message containing says; a reader box holding only a blank
    // counts as no input.
    const Case refused[] = {
        {"R9", "B1", 3, "没有该编号的读者资料"},
        {"R1", "B9", 3, "没有找到该图书"},
        {"R1", "Q1", 3, "没有找到该图书"}, // periodicals are not reserved here
        {"R1", "B1", -1, "不能早于今天"},
        {" ", "B1", 3, "请输入"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.says);
        w.Edit1->setText(QString::fromLatin1(c.reader));
        w.Edit2->setText(QString::fromLatin1(c.item));
        // A daysAhead of -1 picks yesterday on the desk clock.
        w.DateTimePicker1->setDate(d.clock.today().addDays(c.daysAhead));
        w.Button4->click();
        EXPECT_TRUE(prompt.messages.last().contains(QString::fromUtf8(c.says))) << prompt.messages.last().toStdString();
    }
    EXPECT_EQ(d.reserved("图书") + d.reserved("期刊"), 0);

    w.Edit1->setText(QStringLiteral("R1"));
    w.Edit2->setText(QStringLiteral("B1"));
    w.DateTimePicker1->setDate(d.clock.today()); // until the end of today
    w.Button4->click();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("预定完毕!"));
    EXPECT_EQ(listed(w.grid), QStringList{QStringLiteral("B1:R1")});
    // Choosing a date alone stores the last second of that day as the expiry.
    EXPECT_EQ(Db::toDateTime(d.db().scalar(QStringLiteral("select 预定到期时间 from 图书 where 编号 = ?"), {QStringLiteral("B1")})),
              QDateTime(d.clock.today(), QTime(23, 59, 59)));

    // Another reader cannot take a live reservation over; the same reader may extend it.
    w.Edit1->setText(QStringLiteral("R2"));
    // Only Edit1 changed; the item B1 and the date stay from the reservation just made.
    w.Button4->click();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("该图书已经被读者编号为: (R1) 的读者预定了."));
    EXPECT_EQ(d.holder("图书", "B1"), QStringLiteral("R1"));
    // Once it lapsed, it may.
    d.clock.set(d.clock.now().addDays(1));
    w.DateTimePicker1->setDate(d.clock.today().addDays(2));
    w.Button4->click();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("预定完毕!"));
    EXPECT_EQ(d.holder("图书", "B1"), QStringLiteral("R2"));
}

TEST(Reservations, ExpiryClearsLapsedReservationsOfBooksAndPeriodicals)
{
    ReservationDesk d;
    const QDateTime now = d.clock.now();
    d.reserveDirectly("图书", "B1", "R1", now.addSecs(-1));
    d.reserveDirectly("图书", "B2", "R1", now.addSecs(60));
    d.reserveDirectly("期刊", "Q1", "R2", now.addDays(-2));
    // B1 lapsed a second ago and Q1 two days ago, while B2 still has a minute left, so 2 rows from
    // both tables are cleared.
    EXPECT_EQ(Reservations(d.db(), d.clock).expire(), 2);
    // The periodical's row loses both columns, not just the holder.
    EXPECT_EQ(d.reserved("期刊"), 0);
    EXPECT_TRUE(d.holder("图书", "B1").isEmpty());
    EXPECT_EQ(d.holder("图书", "B2"), QStringLiteral("R1"));
}

// Two workstations reserving the same book for different readers at once:
// one of them holds it, the other is told who does.
TEST(Reservations, TwoDesksReservingOneBookLeaveOneHolder)
{
    ReservationDesk d;
    std::atomic<int> done = 0;
    QStringList refusals;
    std::mutex lock;
    // Each call gets its own Db handle and a worker number; worker 0 asks for R1 and worker 1 for
    // R2, both for B1. reserve gives no value on success and the refusal message otherwise.
    test::together(d.t.location(), 2, [&](Db& db, int worker) {
        const auto refusal = Reservations(db, d.clock).reserve(QStringLiteral("B1"), worker ? QStringLiteral("R2") : QStringLiteral("R1"),
                                                               d.clock.today().addDays(3));
        if (!refusal) {
            ++done;
            return;
        }
        // refusals is a plain QStringList shared by both workers, so appends are serialised here;
        // done is atomic for the same reason.
        std::lock_guard guard(lock);
        refusals << *refusal;
    });
    EXPECT_EQ(done.load(), 1);
    ASSERT_EQ(refusals.size(), 1);
    // The refusal must name whichever reader ended up holding B1, so the check holds whichever
    // worker won.
    EXPECT_EQ(refusals[0], QStringLiteral("该图书已经被读者编号为: (%1) 的读者预定了.").arg(d.holder("图书", "B1")));
}
