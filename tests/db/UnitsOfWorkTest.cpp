/*
 * Tests the units of work in Db against either engine, with the engine chosen by
 * TestDb::onPostgres. Nested transact calls commit together, but an inner unit whose error the
 * caller catches undoes only its own work. A guarded update that changes no row throws
 * ChangeRefused. Two connections lending at once never lend more copies than exist, and a server
 * deadlock is retried. Refused statements leave no prepared statements behind, and a dropped
 * server connection is reopened. Text containing NUL is refused. The dialect's date, money,
 * boolean and percent helpers, and the Money limits, are also checked.
 */
#include "db/Db.h"
#include "db/Money.h"
#include "support/TestDb.h"
#include "support/Together.h"

#include <QSqlRecord>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::TestDb;

namespace {

// Returns the first column of the first row as an int. It serves both count(*) queries and single
// values such as a book's 数量.
int count(Db& db, const char* sql, const QVariantList& params = {})
{
    return db.scalar(QString::fromUtf8(sql), params).toInt();
}

void addBook(Db& db, const QString& no, int copies)
{
    // The title is 书 followed by the number, so each book gets a distinct title.
    db.execute(QStringLiteral("insert into 图书(编号, 名称, 数量) values (?, ?, ?)"), {no, QStringLiteral("书") + no, copies});
}

// One loan of a copy: the loan row, then the guarded counter update.
void lendOne(Db& db, const QString& bookNo)
{
    // Both statements run in one unit. If the guarded update is refused, the loan row inserted
    // just before it is rolled back too, which the refused-loan counts rely on.
    db.transact([&] {
        db.execute(QStringLiteral("insert into 借出记录(编号, 读者编号) values (?, ?)"), {bookNo, QStringLiteral("R1")});
        // The "数量 > 0" guard makes the update touch zero rows once no copies are left. Requiring
        // exactly one changed row turns that into a ChangeRefused with this message, where an
        // unguarded update would silently do nothing.
        db.executeExpecting(1, QStringLiteral("数量不足."),
                            QStringLiteral("update 图书 set 数量 = 数量 - 1 where 编号 = ? and 数量 > 0"), {bookNo});
    });
}

} // namespace

TEST(UnitsOfWork, InnerUnitRollsBackAloneAndTheOuterCommits)
{
    TestDb t;
    Db& db = t.db();
    QStringList refused;
    db.transact([&] {
        // 文学 appears twice. The second insert of it is the one refused, as the refused list
        // checked below shows.
        for (const char* name : {"文学", "历史", "文学", "哲学"}) {
            try {
                // Each insert runs in its own inner unit, so a failed insert can be undone and
                // caught without ending the outer unit.
                db.transact([&] { db.execute(QStringLiteral("insert into 分类(名称) values (?)"), {QString::fromUtf8(name)}); });
            } catch (const DbError&) {
                refused << QString::fromUtf8(name); // a duplicate: this row only is undone
            }
        }
        // After inner units that committed and one that failed, the depth is back to the outer
        // unit's 1.
        EXPECT_EQ(db.unitDepth(), 1);
    });
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(refused, QStringList{QStringLiteral("文学")});
    // The three distinct names were committed by the outer unit.
    EXPECT_EQ(count(db, "select count(*) from 分类"), 3);

    // An error that leaves the inner unit uncaught undoes the whole outer unit.
    EXPECT_THROW(db.transact([&] {
        // 地理 would be new. Its row is undone only because the error from the inner unit is not
        // caught before leaving the outer one.
        db.execute(QStringLiteral("insert into 分类(名称) values (?)"), {QStringLiteral("地理")});
        db.transact([&] { db.execute(QStringLiteral("insert into 分类(名称) values (?)"), {QStringLiteral("历史")}); });
    }), DbError);
    // Still 3, so 地理 was rolled back together with the failed 历史.
    EXPECT_EQ(count(db, "select count(*) from 分类"), 3);
}

TEST(UnitsOfWork, GuardedCounterUpdateThatChangesNothingFailsItsUnit)
{
    TestDb t;
    Db& db = t.db();
    addBook(db, QStringLiteral("B1"), 1);
    // The first loan takes the only copy and brings 数量 to 0.
    lendOne(db, QStringLiteral("B1"));
    try {
        lendOne(db, QStringLiteral("B1"));
        FAIL() << "the second loan of the only copy went through";
    } catch (const ChangeRefused& e) {
        EXPECT_EQ(e.message(), QStringLiteral("数量不足."));
    }
    EXPECT_EQ(count(db, "select 数量 from 图书"), 0);
    EXPECT_EQ(count(db, "select count(*) from 借出记录"), 1); // the refused loan left no row
}

// Two workstations lend the last copies of a book at once: never more loans than copies.
TEST(UnitsOfWork, TwoConnectionsNeverLendMoreCopiesThanThereAre)
{
    TestDb t;
    addBook(t.db(), QStringLiteral("B1"), 30);
    // Atomic, because both workers add to these counters at once.
    std::atomic<int> lent = 0, refused = 0;
    // Two workers make 25 loans each, 50 attempts against 30 copies. The totals come to 30 and 20
    // only if each check-and-decrement is atomic with respect to the other connection.
    test::together(t.location(), 2, [&](Db& db, int) {
        for (int i = 0; i < 25; ++i) {
            try {
                lendOne(db, QStringLiteral("B1"));
                ++lent;
            } catch (const ChangeRefused&) {
                ++refused;
            }
        }
    });
    EXPECT_EQ(lent, 30);
    EXPECT_EQ(refused, 20);
    EXPECT_EQ(count(t.db(), "select 数量 from 图书"), 0);
    EXPECT_EQ(count(t.db(), "select count(*) from 借出记录"), 30);
}

// Two units that take two rows in opposite order deadlock on the server; the
// one the server picks is run again and both end done.
TEST(UnitsOfWork, DeadlockOnTheServerIsRunAgain)
{
    if (!TestDb::onPostgres())
        GTEST_SKIP() << "the embedded engine takes the write lock at the start of a unit: no deadlock";
    TestDb t;
    // Both books start at 0. Each worker adds 1 to each book, for a final sum of 4.
    addBook(t.db(), QStringLiteral("A"), 0);
    addBook(t.db(), QStringLiteral("B"), 0);
    std::atomic<int> attempts = 0;
    test::together(t.location(), 2, [&](Db& db, int w) {
        // Worker 0 takes A then B, and worker 1 takes B then A. The 300 ms pause lets each hold
        // its first row while it waits for the other's.
        const QString first = w == 0 ? QStringLiteral("A") : QStringLiteral("B");
        const QString second = w == 0 ? QStringLiteral("B") : QStringLiteral("A");
        db.transact([&] {
            // Counted on every run of the unit body, including the run the server aborts. Two
            // workers with no retry would give 2, so at least 3 means transact ran a unit again.
            ++attempts;
            db.execute(QStringLiteral("update 图书 set 数量 = 数量 + 1 where 编号 = ?"), {first});
            QThread::msleep(300);
            db.execute(QStringLiteral("update 图书 set 数量 = 数量 + 1 where 编号 = ?"), {second});
        });
    });
    EXPECT_GE(attempts, 3);
    // A sum of 4 shows the aborted attempt left nothing, and the rerun committed its two
    // increments once.
    EXPECT_EQ(count(t.db(), "select sum(数量) from 图书"), 4);
}

// A statement refused inside a unit does not leave its prepared statement on the server.
TEST(UnitsOfWork, RefusedStatementsLeaveNothingPreparedOnTheServer)
{
    if (!TestDb::onPostgres())
        GTEST_SKIP() << "prepared statements live on the server only";
    TestDb t;
    Db& db = t.db();
    // Seeds 文学, so that every later insert of the same name is refused.
    db.execute(QStringLiteral("insert into 分类(名称) values (?)"), {QStringLiteral("文学")});
    auto refuseMany = [&] {
        db.transact([&] {
            for (int i = 0; i < 20; ++i) {
                try {
                    db.transact([&] { db.execute(QStringLiteral("insert into 分类(名称) values (?)"), {QStringLiteral("文学")}); });
                } catch (const DbError&) {
                }
                try { // a statement run once, not kept
                    db.transact([&] { db.exec(QStringLiteral("insert into 分类(名称) values (?)"), {QStringLiteral("文学")}); });
                } catch (const DbError&) {
                }
            }
        });
        // A final refusal that ends a whole unit, not only an inner one.
        EXPECT_THROW(db.transact([&] { db.exec(QStringLiteral("insert into 分类(名称) values (?)"), {QStringLiteral("文学")}); }),
                     DbError);
        // The pattern "%" matches every statement name, so this counts all prepared statements the
        // server reports.
        return count(db, "select count(*) from pg_prepared_statements where name like ?", {QStringLiteral("%")});
    };
    // The first round may leave statements that Db keeps for reuse. An identical second round must
    // add none, which shows refused statements do not pile up.
    const int before = refuseMany();
    EXPECT_EQ(refuseMany(), before);
}

// The server ends the connection (a restart): the next action connects again;
// a unit that was cut off says that nothing was saved.
TEST(UnitsOfWork, LostServerConnectionIsOpenedAgain)
{
    if (!TestDb::onPostgres())
        GTEST_SKIP() << "only a server connection can be lost";
    TestDb t;
    Db& db = t.db();
    // A second connection, used to end the first connection's server process from outside.
    auto admin = Db::open(t.location());
    auto cut = [&] {
        // The server process id behind db's own connection, which admin then terminates.
        const int pid = count(db, "select pg_backend_pid()");
        admin->exec(QStringLiteral("select pg_terminate_backend(?)"), {pid});
    };
    cut();
    // This query runs right after the cut and must still succeed, because it is outside a unit.
    EXPECT_EQ(count(db, "select count(*) from 分类"), 0); // connected again, statement run once more
    try {
        db.transact([&] {
            db.execute(QStringLiteral("insert into 分类(名称) values (?)"), {QStringLiteral("文学")});
            // Cut in the middle of a unit: the first insert is lost with the server's transaction,
            // so transact must fail rather than reconnect and carry on.
            cut();
            db.execute(QStringLiteral("insert into 分类(名称) values (?)"), {QStringLiteral("哲学")});
        });
        FAIL() << "a unit cut off in the middle reported success";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("与数据库服务器的连接断开了"))) << qPrintable(e.message());
    }
    // A unit after the failure works on a new connection.
    db.transact([&] { db.execute(QStringLiteral("insert into 分类(名称) values (?)"), {QStringLiteral("历史")}); });
    // Only 历史 is stored. Neither insert from the cut unit was kept.
    EXPECT_EQ(count(db, "select count(*) from 分类"), 1);
}

TEST(Db, TextWithNulIsRefusedAlikeOnBothEngines)
{
    TestDb t;
    Db& db = t.db();
    // An embedded U+0000 in the middle of the text.
    const QString withNul = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    try {
        db.execute(QStringLiteral("insert into 分类(名称) values (?)"), {withNul});
        FAIL() << "text with NUL was stored";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NUL")));
    }
    // The refused insert stored nothing on either engine.
    EXPECT_EQ(count(db, "select count(*) from 分类"), 0);
}

TEST(Dialect, DatesMoneyAndPercentAlikeOnBothEngines)
{
    TestDb t;
    Db& db = t.db();
    // Fragments from the Dialect are spliced into SQL for the current engine. The expected numbers
    // are the same for both engines.
    const Dialect& d = db.dialect();
    struct Case { QDateTime from; QDateTime to; int days; };
    // The cases count calendar days, not 24-hour spans: 23:59 to 00:01 the next day is 1.
    // 2024-02-28 to 2024-03-01 is 2 across the leap day. The same day is 0, and going backwards
    // gives a negative count.
    const Case cases[] = {
        {QDateTime(QDate(2026, 3, 1), QTime(23, 59)), QDateTime(QDate(2026, 3, 2), QTime(0, 1)), 1},
        {QDateTime(QDate(2024, 2, 28), QTime(8, 0)), QDateTime(QDate(2024, 3, 1), QTime(7, 0)), 2},
        {QDateTime(QDate(2026, 3, 14), QTime(9, 0)), QDateTime(QDate(2026, 3, 14), QTime(18, 0)), 0},
        {QDateTime(QDate(2026, 3, 14), QTime(9, 0)), QDateTime(QDate(2026, 3, 4), QTime(9, 0)), -10}};
    for (const Case& c : cases)
        EXPECT_EQ(db.scalar(QStringLiteral("select ") + d.daysBetween(QStringLiteral("?"), QStringLiteral("?")), {c.from, c.to}).toInt(),
                  c.days) << qPrintable(c.from.toString());
    db.execute(QStringLiteral("insert into 借出记录(读者编号, 借阅日期) values (?, ?)"),
               {QStringLiteral("R1"), QDateTime(QDate(2024, 2, 20), QTime(10, 30))});
    // 2024-02-20 10:30 plus 30 days is nine days to 02-29, then 21 more, giving 2024-03-21 with
    // the time of day kept.
    const QVariant due = db.scalar(QStringLiteral("select ") + d.addDays(QStringLiteral("借阅日期"), QStringLiteral("?"))
                                       + QStringLiteral(" from 借出记录"), {30});
    EXPECT_EQ(Db::toDateTime(due), QDateTime(QDate(2024, 3, 21), QTime(10, 30)));
    // Rounded to four decimals: 1.23456 becomes 1.2346.
    EXPECT_EQ(Money::fromVariant(db.scalar(QStringLiteral("select ") + d.roundMoney(QStringLiteral("?")),
                                           {QVariant(1.23456)})).toString(), QStringLiteral("1.2346"));
    // boolLiteral gives each engine's own literal for false. The seeded settings row must match
    // it.
    EXPECT_EQ(count(db, ("select count(*) from 系统设置 where 启用押金功能 = " + d.boolLiteral(false)).toUtf8().constData()), 1);
    struct Percent { qint64 total; double percent; qint64 rows; };
    // The rows are the percent of the total, rounded up. 10% of 11 is 1.1, which gives 2. A total
    // of 0 or 0% gives 0 rows.
    for (const Percent p : {Percent{10, 10, 1}, Percent{11, 10, 2}, Percent{3, 100, 3}, Percent{0, 50, 0}, Percent{7, 0, 0}})
        EXPECT_EQ(Dialect::topPercentRows(p.total, p.percent), p.rows) << p.total << " " << p.percent;
}

TEST(Money, StaysWithinItsLimit)
{
    const Money limit = Money::fromUnits(Money::kLimitUnits);
    // The limit parses exactly. One unit beyond it, or any larger number, is refused by parse.
    EXPECT_EQ(Money::parse(QStringLiteral("100000000000000")), limit);
    for (const char* past : {"100000000000000.0001", "-100000000000001", "99999999999999999999999", "1234567890123456789.5"}) {
        EXPECT_FALSE(Money::parse(QString::fromLatin1(past))) << past;
        EXPECT_TRUE(Money::pastLimit(QString::fromLatin1(past))) << past;
    }
    // pastLimit tells over-limit numbers apart from text that is not a number: "12a" fails to
    // parse but is not past the limit.
    EXPECT_FALSE(Money::pastLimit(QStringLiteral("12a")));
    EXPECT_THROW((void)(limit + Money::fromUnits(1)), MoneyOutOfRange);
    EXPECT_THROW((void)(-limit - Money::fromUnits(1)), MoneyOutOfRange);
    EXPECT_THROW((void)(limit * 2), MoneyOutOfRange);
    EXPECT_THROW((void)(Money::fromUnits(1) * std::numeric_limits<std::int64_t>::max()), MoneyOutOfRange);
    EXPECT_THROW(Money::fromDouble(9.3e14), MoneyOutOfRange);
    EXPECT_THROW(Money::fromDouble(std::nan("")), MoneyOutOfRange);
    // -0.00005 rounds away from zero at four decimals, giving -0.0001.
    EXPECT_EQ(Money::fromDouble(-0.00005).toString(), QStringLiteral("-0.0001"));
}
