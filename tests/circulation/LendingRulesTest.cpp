/*
 * Tests the LendingDesk rules through LendingFixture, each test on its own fresh database. Most
 * checks follow the window's order: findReader, then findItems and admit for each typed item
 * against the rows already pending, then lend for the whole list. Admission may change the
 * database (it clears run-out reservations), and lend rechecks stock and reader inside its writes.
 * Table-driven cases with SCOPED_TRACE name the typed text when one fails.
 */
#include "LendingFixture.h"

#include "support/Together.h"

#include <QLocale>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

using namespace shelvar;
using Fixture = shelvar::test::LendingFixture;

namespace {

// Also the refusal when the reader vanishes between lookup and lend.
const QString kNotFoundReader = QStringLiteral("没有该编号/卡号的读者资料,请检查输入的是否正确!");

} // namespace

TEST(LendingRules, ReaderLookup)
{
    Fixture f;
    f.reader(QStringLiteral("R1"), QStringLiteral("C1"));
    // R2's card equals R1's number, to show which match wins.
    f.reader(QStringLiteral("R2"), QStringLiteral("R1")); // a card number equal to another reader's number
    f.reader(QStringLiteral("R3"));                        // no card: empty text
    // A quote and a percent sign in the number and card. "O'Br" and "O%" must then find nothing,
    // so the typed text is matched whole and literally, not as a pattern.
    f.reader(QStringLiteral("O'Br%"), QStringLiteral("Q\"1"));
    f.reader(QStringLiteral("R5"), {}, QStringLiteral("教师")); // no such category
    f.reader(QStringLiteral("R6"));
    f.db().execute(QStringLiteral("update 读者库 set 状态 = ? where 读者编号 = ?"), {QStringLiteral("停用"), QStringLiteral("R6")});
    f.reader(QStringLiteral("R7"));
    const QDate lastValid = f.clock.today().addDays(-1);
    f.db().execute(QStringLiteral("update 读者库 set 有效期 = ? where 读者编号 = ?"), {lastValid, QStringLiteral("R7")});
    f.reader(QStringLiteral("R8"));
    f.db().execute(QStringLiteral("update 读者库 set 有效期 = ? where 读者编号 = ?"), {f.clock.today(), QStringLiteral("R8")});

    // The expected text formats the last valid day in the system locale's short form, so the test
    // holds under any locale.
    const QString expired = QStringLiteral("该读者有效期是: %1 ,已经超期,不能借阅.")
                                .arg(QLocale::system().toString(lastValid, QLocale::ShortFormat));
    // The reader box is trimmed, so "  R1 \t" loads R1; empty or blank input asks for a number. R7
    // expired yesterday and is refused only while 启用读者有效期 is on; R8 is still valid on its last
    // day.
    struct Case {
        const char* typed;
        bool validity;
        const char* loads; // the reader loaded, or nothing
        QString message;
    } cases[] = {
        {"R1", false, "R1", {}},
        {"  R1 \t", false, "R1", {}},
        {"C1", false, "R1", {}},
        {"Q\"1", false, "O'Br%", {}},
        {"O'Br%", false, "O'Br%", {}},
        {"O'Br", false, nullptr, kNotFoundReader},
        {"O%", false, nullptr, kNotFoundReader},
        {"", false, nullptr, QStringLiteral("请输入读者编号后按回车!")},
        {"   ", false, nullptr, QStringLiteral("请输入读者编号后按回车!")},
        {"R9", false, nullptr, kNotFoundReader},
        {"R6", false, nullptr, QStringLiteral("该用户状态是\"停用\",所以不能使用,只有状态为\"正常\"的用户才可用!")},
        {"R7", true, nullptr, expired},
        {"R7", false, "R7", {}},
        {"R8", true, "R8", {}}, // valid through today
        {"R5", false, nullptr, QStringLiteral("读者类别中没有该读者类别,请先去读者类别中设置好对应的类别及其参数")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Read by the fresh desk each case makes.
        f.state.启用读者有效期 = c.validity;
        const auto found = f.desk().findReader(QString::fromUtf8(c.typed));
        EXPECT_EQ(found.message, c.message);
        EXPECT_EQ(found.reader ? found.reader->number : QString(), QString::fromUtf8(c.loads));
    }
    // The number is matched before the card: R2's card "R1" never hides reader R1.
    const LoanReader r1 = f.loaded(QStringLiteral("R1"));
    // R1's category 普通 was not inserted here, yet loads with limit 5, 30 days and rent 0. These
    // values come from the fresh database's own 普通 row; R5's missing 教师 is refused.
    EXPECT_EQ(r1.limitText, QStringLiteral("5"));
    EXPECT_EQ(r1.daysText, QStringLiteral("30"));
    EXPECT_EQ(r1.rentText, QStringLiteral("0"));
}

TEST(LendingRules, ItemAdmission)
{
    Fixture f;
    // Reservations are checked only while this is on; it is switched off near the end.
    f.state.启用预定功能 = true;
    // 学生 allows 3 loans of 14 days, so every admitted item carries days "14".
    f.category(QStringLiteral("学生"), 3, 14, QStringLiteral("0.3"));
    f.reader(QStringLiteral("R1"), {}, QStringLiteral("学生"));
    f.reader(QStringLiteral("R2"));
    // 珍本 allows two at once; 无限 has 0, which means no limit.
    f.level(QStringLiteral("珍本"), 2, QStringLiteral("1.5"));
    f.level(QStringLiteral("无限"), 0, QStringLiteral("0.2"));
    f.item(QStringLiteral("B1"), 1);
    // B0 has no copies left.
    f.item(QStringLiteral("B0"), 0);
    f.item(QStringLiteral("NL"), 2);
    f.db().execute(QStringLiteral("update 图书 set 状态 = ? where 编号 = ?"), {QStringLiteral("不外借"), QStringLiteral("NL")});
    f.item(QStringLiteral("RA"), 1); // reserved by R2
    f.item(QStringLiteral("RX"), 1); // reserved by R2, run out a minute ago
    f.item(QStringLiteral("RB"), 1); // reserved by R1 itself
    const QDateTime now = f.clock.now();
    const auto reserve = [&](const char* no, const char* by, const QDateTime& until) {
        f.db().execute(QStringLiteral("update 图书 set 预定状况 = ?, 预定到期时间 = ? where 编号 = ?"),
                       {QString::fromUtf8(by), until, QString::fromUtf8(no)});
    };
    reserve("RA", "R2", now.addDays(3));
    // RX's reservation ran out 60 seconds before now.
    reserve("RX", "R2", now.addSecs(-60));
    reserve("RB", "R1", now.addDays(3));
    f.item(QStringLiteral("K1"), 3, QStringLiteral("珍本"));
    f.item(QStringLiteral("K2"), 3, QStringLiteral("珍本"));
    f.item(QStringLiteral("K3"), 3, QStringLiteral("珍本"));
    f.item(QStringLiteral("U1"), 3, QStringLiteral("无限"));
    f.item(QStringLiteral("N1"), 3, QVariant(QMetaType(QMetaType::QString))); // no level
    f.item(QStringLiteral("X1"), 3, QStringLiteral("没有这个级别"));
    f.item(QStringLiteral("P1"), 2, QStringLiteral("普通"), QStringLiteral("期刊"));
    // The one open loan that counts against 珍本.
    f.openLoan(QStringLiteral("R1"), QStringLiteral("K9"), QStringLiteral("珍本")); // C = 1
    const LoanReader r1 = f.loaded(QStringLiteral("R1"));
    // Rows already in the window's list; only number, kind and level are filled.
    const PendingItem pendingK1{QStringLiteral("K1"), {}, {}, QStringLiteral("图书"), {}, {}, QStringLiteral("珍本")};
    const PendingItem pendingB1{QStringLiteral("B1"), {}, {}, QStringLiteral("图书"), {}, {}, QStringLiteral("普通")};

    // Worked numbers: 珍本 limit L = 2 and open loans C = 1. K2 alone has P = 0 pending, so 1 + 0 <
    // 2 is admitted. With pendingK1, 1 + 1 reaches 2 and is refused with this text.
    const QString levelFull = QStringLiteral("已经超出物品级别中规定的（ 珍本 ）的物品级别的可借数量，不能再借了!");
    // Unlike the reader box, the item box is not trimmed, and quotes and percent signs match
    // literally. An item already pending is refused with no message. Items with no level (N1) or
    // an unknown level (X1) skip the level check.
    struct Case {
        const char* typed;
        QList<PendingItem> pending;
        bool admitted;
        QString refusal;
        // Defaults to 图书; only the P1 cases search 期刊.
        const char* kind = "图书";
    } cases[] = {
        {"B1", {}, true, {}},
        {" B1", {}, false, QStringLiteral("没有找到该图书的数据,请重新输入.")}, // the item box is not trimmed
        {"B'1%", {}, false, QStringLiteral("没有找到该图书的数据,请重新输入.")},
        {"B1", {pendingB1}, false, {}}, // already pending: no message
        {"B0", {}, false, QStringLiteral("数量不足.")},
        {"NL", {}, false, QStringLiteral("该资料不外借,请与图书馆管理员联系!")},
        {"RA", {}, false, QStringLiteral("该图书已经被读者编号为: (R2) 的读者预定了，您不能借.")},
        {"RB", {}, true, {}},
        {"RX", {}, true, {}},                      // the run-out reservation is cleared first
        {"K2", {}, true, {}},                      // L 2, C 1, P 0
        {"K2", {pendingK1}, false, levelFull},     // L 2, C 1, P 1
        {"U1", {pendingK1, pendingB1}, true, {}},  // 可借数量 0: no limit
        {"N1", {}, true, {}},
        {"X1", {}, true, {}},
        {"P1", {}, true, {}, "期刊"},
        {"P1", {}, false, QStringLiteral("没有找到该图书的数据,请重新输入.")}, // periodicals are not books
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto a = f.lookup(r1, QString::fromUtf8(c.typed), c.pending, QString::fromUtf8(c.kind));
        EXPECT_EQ(a.item.has_value(), c.admitted);
        EXPECT_EQ(a.refusal, c.refusal);
        if (a.item) {
            EXPECT_EQ(a.item->number, QString::fromUtf8(c.typed));
            EXPECT_EQ(a.item->kind, QString::fromUtf8(c.kind));
            // Days come from the reader's category, not the item.
            EXPECT_EQ(a.item->days, QStringLiteral("14"));
        }
    }
    // admit itself cleared RX's run-out reservation in the table, leaving only RA and RB reserved.
    EXPECT_EQ(f.number(QStringLiteral("select count(*) from 图书 where 预定状况 is not null")), 2); // RA, RB
    EXPECT_TRUE(f.db().scalar(QStringLiteral("select 预定到期时间 from 图书 where 编号 = 'RX'")).isNull());

    // Without the reservation rule a reserved item is lent to anyone.
    f.state.启用预定功能 = false;
    // With the rule off, R2's live reservation no longer stops R1.
    EXPECT_TRUE(f.lookup(r1, QStringLiteral("RA")).item);
    // Several copies under one barcode are all found, for the operator to choose.
    for (const char* no : {"C1", "C2", "C3"})
        f.item(QString::fromUtf8(no), 1, QStringLiteral("普通"), QStringLiteral("图书"), QStringLiteral("978"));
    // A barcode search returns every matching row, not just the first.
    EXPECT_EQ(f.desk().findItems(QStringLiteral("图书"), LendingDesk::kByBarcode, QStringLiteral("978")).rows.size(), 3);
}

TEST(LendingRules, RentTextAndAllowanceWarning)
{
    Fixture f;
    f.category(QStringLiteral("学生"), 3, 14, QStringLiteral("0.3"));
    f.reader(QStringLiteral("R1"), {}, QStringLiteral("学生"));
    // R1 already holds 2 loans against the 学生 limit of 3.
    f.db().execute(QStringLiteral("update 读者库 set 未还数量 = 2 where 读者编号 = 'R1'"));
    // Allowance 0 means no limit, so the level never refuses K1 here.
    f.level(QStringLiteral("珍本"), 0, QStringLiteral("1.5"));
    f.item(QStringLiteral("K1"), 3, QStringLiteral("珍本"));
    f.item(QStringLiteral("N1"), 3, QVariant(QMetaType(QMetaType::QString)));
    const LoanReader r1 = f.loaded(QStringLiteral("R1"));
    // Rent text: with rent off it is always "0". With rent on and reader rent on it is the
    // category's 0.3. With rent on and reader rent off it is the level's 1.5, and N1, having no
    // level, gets 0.
    struct Case {
        bool rent, readerRent;
        const char* item;
        const char* expected;
    } cases[] = {
        {false, false, "K1", "0"}, {false, true, "K1", "0"}, {true, true, "K1", "0.3"},
        {true, false, "K1", "1.5"}, {true, false, "N1", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        f.state.启用租金功能 = c.rent;
        f.state.启用读者租金 = c.readerRent;
        EXPECT_EQ(f.lookup(r1, QString::fromUtf8(c.item)).item->rent, QString::fromUtf8(c.expected));
    }
    // 借阅数量限制 3, 未还数量 2: the second pending row is one too many.
    const PendingItem first{QStringLiteral("N1"), {}, {}, QStringLiteral("图书"), {}, {}, {}};
    f.state.借阅数量限制功能 = true;
    // Nothing pending: 2 held + 1 = 3, within the limit.
    EXPECT_EQ(f.lookup(r1, QStringLiteral("N1")).warning, QString());
    const auto second = f.lookup(r1, QStringLiteral("K1"), {first});
    // 2 held + 1 pending + K1 = 4 exceeds 3.
    EXPECT_EQ(second.warning, QStringLiteral("提示:该读者超过借阅数量!"));
    EXPECT_TRUE(second.item); // a warning only
    // With the rule off, the same list gets no warning.
    f.state.借阅数量限制功能 = false;
    EXPECT_EQ(f.lookup(r1, QStringLiteral("K1"), {first}).warning, QString());
}

TEST(LendingRules, LendingWritesTheLoanAndEveryCounter)
{
    Fixture f;
    // The time of day is dropped. The borrow date is the clock's day at midnight, and the due date
    // is 14 days later, the 学生 category's days.
    f.clock.set(QDateTime(QDate(2024, 3, 1), QTime(14, 5, 9)));
    f.state.启用预定功能 = true;
    f.category(QStringLiteral("学生"), 3, 14, QStringLiteral("0.3"));
    f.reader(QStringLiteral("R1"), {}, QStringLiteral("学生"));
    f.item(QStringLiteral("B1"), 1);
    f.item(QStringLiteral("P1"), 2, QStringLiteral("普通"), QStringLiteral("期刊"));
    // P1 is reserved by R1 itself, so it is admitted; lending then clears the reservation.
    f.db().execute(QStringLiteral("update 期刊 set 预定状况 = 'R1', 预定到期时间 = ? where 编号 = 'P1'"),
                   {f.clock.now().addDays(2)});
    const LoanReader r1 = f.loaded(QStringLiteral("R1"));
    const auto b1 = f.lookup(r1, QStringLiteral("B1"));
    // B1 is passed as pending so P1's admission counts it.
    const auto p1 = f.lookup(r1, QStringLiteral("P1"), {*b1.item}, QStringLiteral("期刊"));
    ASSERT_TRUE(b1.item && p1.item);
    QList<PendingItem> pending{*b1.item, *p1.item};
    // An edited rent in the pending row is what lend stores, not a recomputed one.
    pending[1].rent = QStringLiteral("0.25");

    const auto outcome = f.desk().lend(r1, pending);
    ASSERT_EQ(outcome.refusals, QStringList());
    ASSERT_EQ(outcome.lent.size(), 2);
    EXPECT_EQ(outcome.lent[0].title, QStringLiteral("书名B1"));

    const auto loan = f.db().first(QStringLiteral("select * from 借出记录 where 编号 = 'B1'"));
    ASSERT_TRUE(loan);
    EXPECT_EQ(loan->value(QStringLiteral("读者编号")).toString(), QStringLiteral("R1"));
    EXPECT_EQ(loan->value(QStringLiteral("读者姓名")).toString(), QStringLiteral("读者R1"));
    EXPECT_EQ(loan->value(QStringLiteral("名称")).toString(), QStringLiteral("书名B1"));
    EXPECT_EQ(loan->value(QStringLiteral("条形码")).toString(), QStringLiteral("B1"));
    EXPECT_EQ(Money::fromVariant(loan->value(QStringLiteral("价格"))).toString(), QStringLiteral("25.5"));
    EXPECT_EQ(loan->value(QStringLiteral("类别")).toString(), QStringLiteral("图书"));
    EXPECT_EQ(loan->value(QStringLiteral("物品级别")).toString(), QStringLiteral("普通"));
    EXPECT_EQ(Db::toDateTime(loan->value(QStringLiteral("借阅日期"))), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_EQ(Db::toDateTime(loan->value(QStringLiteral("应还日期"))), QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
    EXPECT_TRUE(loan->value(QStringLiteral("归还日期")).isNull());
    EXPECT_EQ(loan->value(QStringLiteral("借阅经手人")).toString(), QStringLiteral("管理员甲"));
    EXPECT_EQ(loan->value(QStringLiteral("已还")).toString(), QStringLiteral("否"));
    EXPECT_EQ(loan->value(QStringLiteral("物品状况")).toString(), QStringLiteral("完好"));
    EXPECT_EQ(Money::fromVariant(loan->value(QStringLiteral("租金"))).toString(), QStringLiteral("0"));
    EXPECT_EQ(Money::fromVariant(f.db().scalar(QStringLiteral("select 租金 from 借出记录 where 编号 = 'P1'"))).toString(),
              QStringLiteral("0.25"));
    EXPECT_EQ(f.db().scalar(QStringLiteral("select 类别 from 借出记录 where 编号 = 'P1'")).toString(), QStringLiteral("期刊"));

    // Each lent item adds one to the reader's unreturned and total counts, takes one copy, and
    // adds one to the item's loan count.
    EXPECT_EQ(f.number(QStringLiteral("select 未还数量 from 读者库 where 读者编号 = 'R1'")), 2);
    EXPECT_EQ(f.number(QStringLiteral("select 累计借阅次数 from 读者库 where 读者编号 = 'R1'")), 2);
    EXPECT_EQ(f.number(QStringLiteral("select 数量 from 图书 where 编号 = 'B1'")), 0);
    EXPECT_EQ(f.number(QStringLiteral("select 借出次数 from 图书 where 编号 = 'B1'")), 1);
    EXPECT_EQ(f.number(QStringLiteral("select 数量 from 期刊 where 编号 = 'P1'")), 1);
    EXPECT_EQ(f.number(QStringLiteral("select 借出次数 from 期刊 where 编号 = 'P1'")), 1);
    // P1 is the only periodical; both of its reservation columns are now null.
    EXPECT_EQ(f.number(QStringLiteral("select count(*) from 期刊 where 预定状况 is null and 预定到期时间 is null")), 1);

    // The last copy is gone: the next lookup says so.
    const LoanReader again = f.loaded(QStringLiteral("R1"));
    // A fresh load picks up the changed counters; B1's one copy is out.
    EXPECT_EQ(f.lookup(again, QStringLiteral("B1")).refusal, QStringLiteral("数量不足."));
}

// An item another desk took meanwhile is not lent; the other items are.
TEST(LendingRules, AnItemTakenMeanwhileIsReportedAndTheOthersAreLent)
{
    Fixture f;
    f.reader(QStringLiteral("R1"));
    f.item(QStringLiteral("B1"), 1);
    f.item(QStringLiteral("B2"), 1);
    f.item(QStringLiteral("B3"), 1);
    const LoanReader r1 = f.loaded(QStringLiteral("R1"));
    QList<PendingItem> pending;
    for (const char* no : {"B1", "B2", "B3"}) {
        const auto a = f.lookup(r1, QString::fromUtf8(no), pending);
        pending << *a.item;
    }
    // After admission, B2's last copy goes and B3 disappears, as if another desk acted.
    f.db().execute(QStringLiteral("update 图书 set 数量 = 0 where 编号 = 'B2'"));
    f.db().execute(QStringLiteral("delete from 图书 where 编号 = 'B3'"));
    const auto outcome = f.desk().lend(r1, pending);
    ASSERT_EQ(outcome.lent.size(), 1);
    EXPECT_EQ(outcome.lent[0].number, QStringLiteral("B1"));
    // Each refusal is the item number plus the lookup's message, in pending order.
    EXPECT_EQ(outcome.refusals, (QStringList{QStringLiteral("B2: 数量不足."), QStringLiteral("B3: 没有找到该图书的数据,请重新输入.")}));
    EXPECT_EQ(f.number(QStringLiteral("select count(*) from 借出记录")), 1);
    EXPECT_EQ(f.number(QStringLiteral("select 未还数量 from 读者库")), 1);
    EXPECT_EQ(f.number(QStringLiteral("select 数量 from 图书 where 编号 = 'B2'")), 0);
    // A refused item's counters are left as they were.
    EXPECT_EQ(f.number(QStringLiteral("select 借出次数 from 图书 where 编号 = 'B2'")), 0);

    // A reader deleted meanwhile: nothing is lent and no copy is taken.
    f.db().execute(QStringLiteral("update 图书 set 数量 = 1 where 编号 = 'B2'"));
    // Every reader row goes. lend refuses B2 with the reader message and keeps its copy, so the
    // reader check and the copy take stand or fall together.
    f.db().execute(QStringLiteral("delete from 读者库"));
    const auto none = f.desk().lend(r1, {pending[1]});
    EXPECT_TRUE(none.lent.isEmpty());
    EXPECT_EQ(none.refusals, QStringList{QStringLiteral("B2: ") + kNotFoundReader});
    EXPECT_EQ(f.number(QStringLiteral("select 数量 from 图书 where 编号 = 'B2'")), 1);
    EXPECT_EQ(f.number(QStringLiteral("select count(*) from 借出记录")), 1);
}

// Several workstations lend and return the same items to the same readers at
// once; afterwards every counter is what the loan rows imply.
TEST(LendingRules, WorkstationsLendingAndReturningAtOnceKeepEveryCounter)
{
    Fixture f;
    const QStringList books{QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3")};
    const QStringList readers{QStringLiteral("R1"), QStringLiteral("R2")};
    for (const QString& b : books)
        f.item(b, 4);
    for (const QString& r : readers)
        f.reader(r);
    // Each worker makes 30 single-item lends on its own Db from together, with its own clock and
    // desk.
    const int workers = 3;
    std::atomic<int> lent = 0, refused = 0;
    test::together(f.t.location(), workers, [&](Db& db, int w) {
        FixedClock clock(test::testNow());
        const LendingDesk desk(db, f.state, clock);
        for (int n = 0; n < 30; ++n) {
            // Reader and book rotate with w + n, so workers keep hitting the same rows.
            const auto reader = desk.findReader(readers[(w + n) % readers.size()]).reader;
            const PendingItem item{books[(w + n) % books.size()], {}, {}, QStringLiteral("图书"), QStringLiteral("30"),
                                   QStringLiteral("0"), QStringLiteral("普通")};
            const auto outcome = desk.lend(*reader, {item});
            lent += int(outcome.lent.size());
            refused += int(outcome.refusals.size());
            // Every third pass (n = 2, 5, …) also returns the oldest open loan: up to 10 returns
            // per worker.
            if (n % 3 != 2)
                continue;
            // A return at the same time, taking its rows in the same order as
            // a loan: the item, then the reader, then the loan.
            const auto open = db.first(QStringLiteral("select id, 编号, 读者编号 from 借出记录 where 已还 = '否' order by id")
                                       + db.dialect().limit(1));
            // No open loan: nothing to return this pass.
            if (!open)
                continue;
            try {
                db.transact([&] {
                    db.execute(QStringLiteral("update 图书 set 数量 = 数量 + 1 where 编号 = ?"), {open->value(1)});
                    db.execute(QStringLiteral("update 读者库 set 未还数量 = 未还数量 - 1 where 读者编号 = ?"), {open->value(2)});
                    // Only one desk may flip 已还 from 否. A second returner changes no row and gets
                    // ChangeRefused, and its two counter updates in the same transaction must not
                    // stand, or the counts checked below would drift.
                    db.executeExpecting(1, QStringLiteral("已还"),
                                        QStringLiteral("update 借出记录 set 已还 = '是' where id = ? and 已还 = '否'"),
                                        {open->value(0)});
                });
            } catch (const ChangeRefused&) {
                // another desk returned it first
            }
        }
    });
    // Each single-item lend ends as exactly one loan or one refusal.
    EXPECT_EQ(lent + refused, workers * 30);
    // 3 × 30 = 90 lends meet only 3 × 4 = 12 copies plus at most 30 returns, so refusals must
    // occur.
    EXPECT_GT(refused, 0); // the copies ran out on the way
    EXPECT_EQ(f.number(QStringLiteral("select count(*) from 借出记录")), lent.load());
    for (const QString& b : books) {
        SCOPED_TRACE(b.toStdString());
        const int open = f.number(QStringLiteral("select count(*) from 借出记录 where 编号 = ? and 已还 = '否'"), {b});
        const int all = f.number(QStringLiteral("select count(*) from 借出记录 where 编号 = ?"), {b});
        // Copies left are 4 minus that book's open loans; the loan count covers returned rows too.
        EXPECT_EQ(f.number(QStringLiteral("select 数量 from 图书 where 编号 = ?"), {b}), 4 - open);
        EXPECT_EQ(f.number(QStringLiteral("select 借出次数 from 图书 where 编号 = ?"), {b}), all);
    }
    for (const QString& r : readers) {
        SCOPED_TRACE(r.toStdString());
        EXPECT_EQ(f.number(QStringLiteral("select 未还数量 from 读者库 where 读者编号 = ?"), {r}),
                  f.number(QStringLiteral("select count(*) from 借出记录 where 读者编号 = ? and 已还 = '否'"), {r}));
        EXPECT_EQ(f.number(QStringLiteral("select 累计借阅次数 from 读者库 where 读者编号 = ?"), {r}),
                  f.number(QStringLiteral("select count(*) from 借出记录 where 读者编号 = ?"), {r}));
    }
    EXPECT_EQ(f.number(QStringLiteral("select count(*) from 图书 where 数量 < 0")), 0);
}

TEST(LendingRules, StartingSearchColumnFromTheSettings)
{
    Fixture f;
    struct Case {
        bool byNumber, byBarcode;
        // The barcode setting wins when both are set; number is the default when neither is.
        const QString& expected;
    } cases[] = {{false, false, LendingDesk::kByNumber}, {true, false, LendingDesk::kByNumber},
                 {false, true, LendingDesk::kByBarcode}, {true, true, LendingDesk::kByBarcode}};
    for (const Case& c : cases) {
        // No where clause: every settings row gets the same flags.
        f.db().execute(QStringLiteral("update 系统设置 set 借阅焦点编号 = ?, 借阅焦点条形码 = ?"), {c.byNumber, c.byBarcode});
        EXPECT_EQ(f.desk().startingSearchColumn(), c.expected);
    }
}

TEST(LendingRules, PickerListings)
{
    Fixture f;
    // One transaction for the 410 inserts.
    f.db().transact([&] {
        for (int i = 0; i < 205; ++i)
            f.reader(QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')));
        for (int i = 0; i < 205; ++i)
            f.item(QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), 1);
    });
    // An underscore in the name tests literal matching; py holds a letter code searched along with
    // the name.
    f.db().execute(QStringLiteral("update 读者库 set 读者姓名 = '王_五', py = 'WW' where 读者编号 = 'R007'"));
    f.db().execute(QStringLiteral("update 图书 set 名称 = '西游记', py = 'XYJ' where 编号 = 'B150'"));
    using By = LendingDesk::PickBy;
    const auto rows = [&](const LendingDesk::Listing& l) { return f.db().all(l.sql, l.params).size(); };
    const LendingDesk desk = f.desk();
    // Worked counts: First200 stops at 200 of 205. "R1" gives R100–R199, which is 100. "r00" gives
    // R000–R009, which is 10, ignoring case. "B20" gives B200–B204, which is 5. No periodicals
    // exist.
    struct Case {
        LendingDesk::Listing listing;
        qsizetype rows;
    } cases[] = {
        {desk.readerPicker(By::First200), 200},
        {desk.readerPicker(By::Number, QStringLiteral("R1")), 100},
        {desk.readerPicker(By::Number, QStringLiteral("r00")), 10}, // letter case aside
        {desk.readerPicker(By::NameOrPy, QStringLiteral("_")), 1},  // the underscore as typed
        {desk.readerPicker(By::NameOrPy, QStringLiteral("ww")), 1},
        {desk.itemPicker(QStringLiteral("图书"), By::First200), 200},
        {desk.itemPicker(QStringLiteral("图书"), By::NameOrPy, QStringLiteral("游")), 1},
        {desk.itemPicker(QStringLiteral("图书"), By::NameOrPy, QStringLiteral("xyj")), 1},
        {desk.itemPicker(QStringLiteral("图书"), By::Number, QStringLiteral("B20")), 5},
        {desk.itemPicker(QStringLiteral("期刊"), By::First200), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listing.sql.toStdString());
        EXPECT_EQ(rows(c.listing), c.rows);
    }
    // A kind that is not an item table throws DbError when the listing is built.
    EXPECT_THROW(desk.itemPicker(QStringLiteral("读者库; drop table 图书"), By::First200), DbError);
}
