/*
 * Tests the data-cleaning operations and their window on a small lending library. Each CleanData
 * kind runs on a fresh Library fixture, and then the stock counts, the readers' unreturned counts
 * and the remaining loan rows are read back to show that the counters match the loans left. One
 * test runs deletions on one connection while another lends. The last drives TCleanDataFm through
 * its tick boxes and password prompt.
 */
#include "db/Password.h"
#include "maintenance/CleanData.h"
#include "maintenance/CleanDataUt.h"
#include "support/Desk.h"
#include "support/ScriptedPrompt.h"
#include "support/Together.h"

#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::Desk;
using shelvar::test::ScriptedPrompt;
using Kind = CleanData::Kind;

namespace {

// A lending desk's unit of work: item, then reader, then the loan.
void lend(Db& db, const QString& reader, const QString& item, bool periodical = false)
{
    // The three steps run in one transaction. The stock update matches no row once no copy is left
    // (数量 > 0), and the reader update matches none once the reader is gone. Either case makes
    // executeExpecting refuse with its message, so a refused loan changes no counter and adds no
    // loan row.
    db.transact([&] {
        db.executeExpecting(1, QStringLiteral("没有库存"),
                            QStringLiteral("update %1 set 数量 = 数量 - 1 where 编号 = ? and 数量 > 0")
                                .arg(periodical ? QStringLiteral("期刊") : QStringLiteral("图书")),
                            {item});
        db.executeExpecting(1, QStringLiteral("没有读者"),
                            QStringLiteral("update 读者库 set 未还数量 = 未还数量 + 1 where 读者编号 = ?"), {reader});
        db.execute(QStringLiteral("insert into 借出记录(读者编号, 编号, 已还) values (?, ?, ?)"),
                   {reader, item, QStringLiteral("否")});
    });
}

// Two books of three copies, a periodical of two, two readers: R1 holds B1
// and B2, R2 holds B1 and P1 and has returned B2 before.
struct Library : Desk {
    // After the four loans the stocks are B1 1, B2 2 and P1 1, and each reader has 2 unreturned.
    // The returned B2 row is inserted directly, so it touches no counter, giving five loan rows in
    // all.
    Library()
    {
        addBook(QStringLiteral("B1"), QStringLiteral("红楼梦"), 3);
        addBook(QStringLiteral("B2"), QStringLiteral("水浒传"), 3);
        db().execute(QStringLiteral("insert into 期刊(编号, 名称, 数量) values (?, ?, ?)"),
                     {QStringLiteral("P1"), QStringLiteral("读者文摘"), 2});
        for (const char* r : {"R1", "R2"})
            db().execute(QStringLiteral("insert into 读者库(读者编号, 读者姓名, 未还数量) values (?, ?, 0)"),
                         {QString::fromLatin1(r), QString::fromLatin1(r)});
        lend(db(), QStringLiteral("R1"), QStringLiteral("B1"));
        lend(db(), QStringLiteral("R1"), QStringLiteral("B2"));
        lend(db(), QStringLiteral("R2"), QStringLiteral("B1"));
        lend(db(), QStringLiteral("R2"), QStringLiteral("P1"), true);
        db().execute(QStringLiteral("insert into 借出记录(读者编号, 编号, 已还) values (?, ?, ?)"),
                     {QStringLiteral("R2"), QStringLiteral("B2"), QStringLiteral("是")});
        // The current administrator gets a hashed password, which the window test must type to
        // unlock the deletions.
        db().execute(QStringLiteral("insert into 管理员(AdminName, pwd) values (?, ?)"),
                     {state.currentAdmin, password::hash(QStringLiteral("甲的密码"))});
    }
    int stock(const char* item)
    {
        const QVariant b = db().scalar(QStringLiteral("select 数量 from 图书 where 编号 = ?"), {QString::fromLatin1(item)});
        // A null result means no 图书 row has that number, so the count comes from 期刊 instead; an
        // item in neither table reads as 0.
        return b.isNull() ? db().scalar(QStringLiteral("select 数量 from 期刊 where 编号 = ?"), {QString::fromLatin1(item)}).toInt()
                          : b.toInt();
    }
    int unreturned(const char* reader)
    {
        return db().scalar(QStringLiteral("select 未还数量 from 读者库 where 读者编号 = ?"), {QString::fromLatin1(reader)}).toInt();
    }
    // The condition is spliced into the query text; the default 1 = 1 counts every loan row.
    int loans(const char* where = "1 = 1") { return count((std::string("select count(*) from 借出记录 where ") + where).c_str()); }
};

} // namespace

TEST(CleanData, EachDeletionLeavesTheCountersTheRemainingLoansImply)
{
    {
        Library l;
        // Deleting every loan puts each lent copy back (B1 1+2, B2 2+1, P1 1+1) and clears both
        // readers' counts.
        CleanData(l.db()).run(Kind::AllLoans);
        EXPECT_EQ(l.loans(), 0);
        EXPECT_EQ(l.stock("B1"), 3);
        EXPECT_EQ(l.stock("B2"), 3);
        EXPECT_EQ(l.stock("P1"), 2);
        EXPECT_EQ(l.unreturned("R1"), 0);
        EXPECT_EQ(l.unreturned("R2"), 0);
    }
    {
        Library l;
        // Only the returned row goes: B1 stays at 1 and R2 keeps its 2 unreturned.
        CleanData(l.db()).run(Kind::ReturnedLoans);
        EXPECT_EQ(l.loans(), 4);
        EXPECT_EQ(l.loans("已还 = '是'"), 0);
        EXPECT_EQ(l.stock("B1"), 1);
        EXPECT_EQ(l.unreturned("R2"), 2);
    }
    {
        Library l;
        // Removing the books drops their open loans too, so R1 falls from 2 to 0 and R2 from 2 to
        // 1. P1's loan and its stock of 1 are untouched, and the returned B2 row outlives its
        // book.
        CleanData(l.db()).run(Kind::Books);
        EXPECT_EQ(l.count("select count(*) from 图书"), 0);
        // Only the periodical's open loan and the returned history stay.
        EXPECT_EQ(l.loans("已还 = '否'"), 1);
        EXPECT_EQ(l.loans("已还 = '是'"), 1);
        EXPECT_EQ(l.unreturned("R1"), 0);
        EXPECT_EQ(l.unreturned("R2"), 1);
        EXPECT_EQ(l.stock("P1"), 1);
    }
    {
        Library l;
        // The periodical's open loan goes, leaving R1's two loans and R2's B1, so R2 falls to 1.
        CleanData(l.db()).run(Kind::Periodicals);
        EXPECT_EQ(l.count("select count(*) from 期刊"), 0);
        EXPECT_EQ(l.loans("已还 = '否'"), 3);
        EXPECT_EQ(l.unreturned("R1"), 2);
        EXPECT_EQ(l.unreturned("R2"), 1);
    }
    {
        Library l;
        // With the readers gone, their open loans are deleted and every copy returns to stock; the
        // returned history row stays.
        CleanData(l.db()).run(Kind::Readers);
        EXPECT_EQ(l.count("select count(*) from 读者库"), 0);
        EXPECT_EQ(l.loans("已还 = '否'"), 0);
        EXPECT_EQ(l.loans("已还 = '是'"), 1);
        EXPECT_EQ(l.stock("B1"), 3);
        EXPECT_EQ(l.stock("B2"), 3);
        EXPECT_EQ(l.stock("P1"), 2);
    }
    // The plain deletions touch their own table only.
    const std::pair<Kind, const char*> plain[] = {
        {Kind::Income, "收入"}, {Kind::AdminLog, "管理员日志"}, {Kind::Publishers, "出版社名"}};
    // Each kind gets a fresh library with one row in each of the three tables, so the counts show
    // exactly which table the kind emptied and that all five loan rows stay.
    for (const auto& [kind, table] : plain) {
        Library l;
        l.db().execute(QStringLiteral("insert into 收入(读者编号) values ('R1')"));
        l.db().execute(QStringLiteral("insert into 管理员日志(事件) values ('x')"));
        l.db().execute(QStringLiteral("insert into 出版社名(出版社名, isbn) values ('人民文学', '7-02')"));
        CleanData(l.db()).run(kind);
        for (const char* t : {"收入", "管理员日志", "出版社名"})
            EXPECT_EQ(l.count((std::string("select count(*) from ") + t).c_str()), QLatin1String(t) == QLatin1String(table) ? 0 : 1)
                << t;
        EXPECT_EQ(l.loans(), 5);
    }
}

TEST(CleanData, DeletingLoansWhileAnotherDeskLendsKeepsCountersTrue)
{
    Library l;
    for (int i = 0; i < 20; ++i)
        l.addBook(QStringLiteral("C%1").arg(i), QStringLiteral("书%1").arg(i), 5);
    // Each worker gets its own Db from test::together. Worker 0 empties the loans four times and
    // then deletes the readers, while worker 1 lends 60 times, alternating R2 and R1 over C0 to
    // C19. Each item is lent at most three times against five copies, so stock never runs out and
    // only the readers' deletion can refuse a loan.
    test::together(l.t.location(), 2, [&](Db& db, int worker) {
        if (worker == 0) {
            for (int round = 0; round < 5; ++round)
                CleanData(db).run(round < 4 ? Kind::AllLoans : Kind::Readers);
            return;
        }
        for (int i = 0; i < 60; ++i) {
            try {
                lend(db, i % 2 ? QStringLiteral("R1") : QStringLiteral("R2"), QStringLiteral("C%1").arg(i % 20));
            } catch (const ChangeRefused&) {
                // The reader was deleted meanwhile: nothing of this loan stays.
            }
        }
    });
    // Every copy is on the shelf or in an open loan, and every reader's count is its open loans.
    for (int i = 0; i < 20; ++i) {
        const QString item = QStringLiteral("C%1").arg(i);
        const int open = l.db().scalar(QStringLiteral("select count(*) from 借出记录 where 编号 = ? and 已还 = '否'"), {item}).toInt();
        // Whatever the interleaving, shelf stock plus open loans must equal the five copies of
        // each item.
        EXPECT_EQ(l.db().scalar(QStringLiteral("select 数量 from 图书 where 编号 = ?"), {item}).toInt() + open, 5) << qPrintable(item);
    }
    EXPECT_EQ(l.count("select count(*) from 读者库 where 未还数量 <> (select count(*) from 借出记录 "
                      "where 借出记录.读者编号 = 读者库.读者编号 and 已还 = '否')"),
              0);
}

TEST(CleanDataWindow, TheAdministratorsOwnPasswordUnlocksTheTickedDeletionsInOrder)
{
    Library l;
    TCleanDataFm w(l.db(), l.state);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("清理数据"));
    // Eight deletion boxes, with CheckBox9 ticking or clearing all of them at once.
    ASSERT_EQ(w.boxes.size(), 8);
    EXPECT_EQ(w.boxes[7]->text(), QStringLiteral("出版社"));
    w.CheckBox9->click();
    for (QCheckBox* b : w.boxes)
        EXPECT_TRUE(b->isChecked()) << qPrintable(b->text());
    w.CheckBox9->click();
    for (QCheckBox* b : w.boxes)
        EXPECT_FALSE(b->isChecked()) << qPrintable(b->text());

    w.boxes[3]->setChecked(true); // 删除全部借阅记录
    w.boxes[5]->setChecked(true); // 删除已还借阅记录
    // A cancelled box, the old fixed word and another administrator's password are all refused.
    for (const std::optional<QString>& typed :
         {std::optional<QString>{}, std::optional<QString>{QStringLiteral("qmfr")}, std::optional<QString>{QStringLiteral("6039")}}) {
        ScriptedPrompt prompt;
        prompt.texts << typed;
        w.Button1->click();
        ASSERT_EQ(prompt.messages.size(), 2);
        EXPECT_EQ(prompt.titles[0], QStringLiteral("请输入正确的密码"));
        EXPECT_TRUE(prompt.messages[0].endsWith(QStringLiteral("密码:")));
        EXPECT_TRUE(prompt.messages[0].contains(l.state.currentAdmin));
        EXPECT_EQ(prompt.messages[1], QStringLiteral("密码错误!"));
        EXPECT_EQ(l.loans(), 5);
    }
    // Shown so that the window hiding itself after the deletions can be observed.
    w.show();
    ScriptedPrompt prompt;
    prompt.texts << QStringLiteral("甲的密码");
    w.Button1->click();
    // The first message is the password prompt; the completion messages follow in box order, so
    // box 3 runs before box 5.
    EXPECT_EQ(prompt.messages.mid(1),
              (QStringList{QStringLiteral("删除借阅记录数据完毕!"), QStringLiteral("删除已还借阅记录数据完毕!")}));
    EXPECT_EQ(l.loans(), 0);
    EXPECT_EQ(l.stock("B1"), 3);
    EXPECT_EQ(l.unreturned("R1"), 0);
    // The two book rows are untouched, since the Books box stays clear.
    EXPECT_EQ(l.count("select count(*) from 图书"), 2);
    EXPECT_FALSE(w.isVisible());
}
