/*
 * Tests the loan-record search, its window and the deletion of loan records against one small
 * fixed history. Each test builds a History desk. Its constructor adds two readers, three books
 * and four loans through addLoan, so the book and reader counters match what that lending would
 * leave. The table test checks the refusal text or the ids that LoanRecords::build selects for
 * each set of conditions. The window tests drive TBkJySearchFm through its check boxes, date
 * pickers and tool buttons, and take messages and answers from a ScriptedPrompt. The last two
 * tests check that a deletion, its counter changes and its log row succeed or fail together, also
 * when two workers delete at once.
 */
#include "admin/BkJySearchUt.h"
#include "admin/LoanRecords.h"
#include "report/ReportOutput.h"
#include "spreadsheet/ExcelExport.h"
#include "spreadsheet/WorkbookReader.h"
#include "support/Desk.h"
#include "support/ExportedSheet.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompt.h"
#include "support/Together.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::Desk;
using shelvar::test::ScriptedPrompt;

namespace {

// Parses a decimal text into Money and dereferences the result, so every text passed in must
// parse; the Loan defaults of "0" do.
Money yuan(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// One 借出记录 row as addLoan writes it: the money fields stay text and go through yuan, and an
// invalid returned time makes the loan open.
struct Loan {
    const char* reader;
    const char* readerName;
    const char* item;
    const char* title;
    QDateTime lent;
    QDateTime returned; // invalid while open
    const char* price = "0";
    const char* rent = "0";
    const char* compensation = "0";
    const char* actualRent = "0";
    const char* fine = "0";
};

// A 借出记录 row with the counters changed as lending changes them, and as
// returning changes them back when the loan is returned.
qint64 addLoan(Desk& d, const Loan& l)
{
    // An open loan stores a null 归还日期 and 已还 = 否, adds 1 to the reader's 未还数量 and takes 1 from the
    // book's 数量. A returned loan leaves both counters alone but still counts as one more lending.
    const bool open = !l.returned.isValid();
    // The item text fills both 条形码 and 编号, so a search by either key finds the same loans; 应还日期 is
    // set to 30 days after lending.
    const qint64 id = d.db().insertId(
        QStringLiteral("insert into 借出记录(读者编号, 读者姓名, 条形码, 编号, 名称, 类别, 价格, 借阅日期, 归还日期, 应还日期, "
                       "已还, 租金, 赔偿金额, 实际租金, 罚金, 借阅经手人, 物品状况) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {QString::fromUtf8(l.reader), QString::fromUtf8(l.readerName), QString::fromUtf8(l.item), QString::fromUtf8(l.item),
         QString::fromUtf8(l.title), QStringLiteral("图书"), QVariant::fromValue(yuan(l.price)), l.lent,
         open ? QVariant(QMetaType::fromType<QDateTime>()) : QVariant(l.returned), l.lent.addDays(30),
         open ? QStringLiteral("否") : QStringLiteral("是"), QVariant::fromValue(yuan(l.rent)),
         QVariant::fromValue(yuan(l.compensation)), QVariant::fromValue(yuan(l.actualRent)),
         QVariant::fromValue(yuan(l.fine)), QStringLiteral("管理员甲"), QStringLiteral("完好")});
    // coalesce lets a reader or book whose counter is still null start from 0.
    d.db().execute(QStringLiteral("update 读者库 set 累计借阅次数 = coalesce(累计借阅次数, 0) + 1, "
                                  "未还数量 = coalesce(未还数量, 0) + ? where 读者编号 = ?"),
                   {open ? 1 : 0, QString::fromUtf8(l.reader)});
    d.db().execute(QStringLiteral("update 图书 set 借出次数 = coalesce(借出次数, 0) + 1, 数量 = 数量 - ? where 编号 = ?"),
                   {open ? 1 : 0, QString::fromUtf8(l.item)});
    return id;
}

// Builds a local time in 2026, for example on(3, 10, 15) is 10 March at 15:00; the hour lets a
// test check that a day range also covers times after midnight.
QDateTime on(int month, int day, int hour = 0) { return QDateTime(QDate(2026, month, day), QTime(hour, 0)); }

// Two readers, three books, four loans: two open, two returned.
struct History : Desk {
    // Ids of the four loans in the order they were added, used as expected search results and as
    // keys for deletion.
    qint64 l1, l2, l3, l4;
    History()
    {
        // Set before any test acts, so deleting is allowed unless a test clears it.
        state.qxadmin = true;
        addReader(QStringLiteral("R1"), QStringLiteral("张三"), QString());
        addReader(QStringLiteral("R2"), QStringLiteral("李四"), QString());
        addBook(QStringLiteral("B1"), QStringLiteral("红楼梦"), 3);
        addBook(QStringLiteral("B2"), QStringLiteral("西游记"), 3);
        addBook(QStringLiteral("B3"), QStringLiteral("水浒传"), 3);
        // After the four loans: B1 数量 is 3 − 1 = 2 (l3 open), B2 is 2 (l2 open) and B3 stays 3 (l4
        // returned). R1 and R2 each have 累计借阅次数 2 and 未还数量 1.
        l1 = addLoan(*this, {"R1", "张三", "B1", "红楼梦", on(3, 1), on(3, 10), "25.5", "0.5", "0", "4.5", "0"});
        l2 = addLoan(*this, {"R1", "张三", "B2", "西游记", on(3, 10), {}, "30", "0.75", "0", "0", "0"});
        // Lent with a time of day (an imported record): the "to" day still holds it.
        l3 = addLoan(*this, {"R2", "李四", "B1", "红楼梦", on(3, 10, 15), {}, "25.5", "0", "0", "0", "0"});
        l4 = addLoan(*this, {"R2", "李四", "B3", "水浒传", on(2, 1), on(3, 1), "40", "0", "12.6", "1", "2.25"});
    }
    // Reads one counter as an int. The table, column and key names are pasted into the SQL text
    // and only the value is bound, so the names must come from the test itself.
    int number(const char* table, const char* column, const char* key, const char* value)
    {
        return db().scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(QString::fromUtf8(column), QString::fromUtf8(table), QString::fromUtf8(key)),
                           {QString::fromUtf8(value)}).toInt();
    }
};

} // namespace

// Each case holds conditions and either the refusal that build must return or the loan ids its SQL
// finds, compared in id order.
TEST(LoanRecords, SearchConditionsAsATable)
{
    History h;
    const QDate d0301(2026, 3, 1), d0309(2026, 3, 9), d0310(2026, 3, 10);
    struct Case {
        const char* what;
        LoanConditions c;
        QList<qint64> found;
        const char* refusal = "";
    };
    // Starts from a default LoanConditions and lets the case's lambda set only the fields under
    // test.
    auto cond = [](auto set) { LoanConditions c; set(c); return c; };
    // Lending from 10 March to 10 March finds l2 at 00:00 and l3 at 15:00, so the upper day is
    // inclusive. 红楼 alone finds nothing, so 名称 is matched whole. " 是 " and a blank 名称 show that
    // texts are trimmed first. With both ranges reversed, only the lending refusal is reported.
    const Case cases[] = {
        {"nothing", {}, {}, "请设置查询条件."},
        {"blank boxes", cond([](LoanConditions& c) { c.名称 = QStringLiteral("  "); }), {}, "请设置查询条件."},
        {"open only", cond([](LoanConditions& c) { c.已还 = QStringLiteral("否"); }), {h.l2, h.l3}},
        {"returned only", cond([](LoanConditions& c) { c.已还 = QStringLiteral(" 是 "); }), {h.l1, h.l4}},
        {"lent the same day", cond([&](LoanConditions& c) { c.lent = std::pair{d0310, d0310}; }), {h.l2, h.l3}},
        {"lent range reversed", cond([&](LoanConditions& c) { c.lent = std::pair{d0310, d0309}; }), {}, "借阅时间条件不符合正常逻辑!"},
        {"return range reversed", cond([&](LoanConditions& c) { c.returned = std::pair{d0310, d0309}; }), {}, "归还时间条件不符合正常逻辑!"},
        {"both reversed", cond([&](LoanConditions& c) { c.returned = c.lent = std::pair{d0310, d0309}; }), {}, "借阅时间条件不符合正常逻辑!"},
        {"returned in a range", cond([&](LoanConditions& c) { c.returned = std::pair{d0301, d0310}; }), {h.l1, h.l4}},
        {"part of a title", cond([](LoanConditions& c) { c.名称 = QStringLiteral("红楼"); }), {}},
        {"title and reader", cond([](LoanConditions& c) { c.名称 = QStringLiteral("红楼梦"); c.读者编号 = QStringLiteral("R2"); }), {h.l3}},
        {"item number", cond([](LoanConditions& c) { c.编号 = QStringLiteral("B2"); }), {h.l2}},
        {"barcode", cond([](LoanConditions& c) { c.条形码 = QStringLiteral("B3"); }), {h.l4}},
        {"reader name and open", cond([](LoanConditions& c) { c.读者姓名 = QStringLiteral("张三"); c.已还 = QStringLiteral("否"); }), {h.l2}},
        {"lent range and title", cond([&](LoanConditions& c) { c.lent = std::pair{d0301, d0310}; c.名称 = QStringLiteral("红楼梦"); }), {h.l1, h.l3}},
    };
    for (const Case& c : cases) {
        const LoanQuery q = LoanRecords::build(c.c);
        EXPECT_EQ(q.refusal, QString::fromUtf8(c.refusal)) << c.what;
        // A refused query is not run. Otherwise "order by id" is appended so the found list
        // compares in a fixed order.
        if (!q.refusal.isEmpty())
            continue;
        QList<qint64> found;
        for (const QSqlRecord& r : h.db().all(q.sql + QStringLiteral(" order by id"), q.params))
            found << r.value(QStringLiteral("id")).toLongLong();
        EXPECT_EQ(found, c.found) << c.what;
    }
}

// On opening, the window lists every loan. Both "to" pickers start on the clock's day, and the
// lending-range picker and the 已还 combo start disabled with 是 chosen.
TEST(LoanSearchWindow, ListsSearchesAndShowsTheTotals)
{
    History h;
    ScriptedPrompt prompt;
    TBkJySearchFm w(h.db(), h.state, h.clock);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("借阅信息查询"));
    EXPECT_EQ(w.grid->rowCount(), 4);
    EXPECT_EQ(w.DateTimePicker2->date(), h.clock.today());
    EXPECT_EQ(w.DateTimePicker4->date(), h.clock.today());
    EXPECT_FALSE(w.DateTimePicker1->isEnabled());
    EXPECT_FALSE(w.ComboBox1->isEnabled());
    EXPECT_EQ(w.ComboBox1->currentText(), QStringLiteral("是"));
    // Sums behind the footer: 价格 25.5 + 30 + 25.5 + 40 = 121, 租金 0.5 + 0.75 = 1.25, 实际租金 4.5 + 1 =
    // 5.5 and 罚金 2.25; the id column shows the row count.
    w.grid->model()->ensureTotals();
    // 租金 1.25 and 赔偿金额 12.6 in whole numbers; the money sums exactly.
    const std::pair<const char*, const char*> footer[] = {{"价格", "121"}, {"租金", "1"}, {"赔偿金额", "13"},
                                                          {"实际租金", "5.5"}, {"罚金", "2.25"}, {"id", "4"}};
    for (const auto& [field, text] : footer)
        EXPECT_EQ(w.grid->summaryText(QString::fromUtf8(field)), QString::fromUtf8(text)) << field;

    // With no box checked, the search is refused and the grid keeps its four rows.
    w.ToolButton1->trigger();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("请设置查询条件."));
    EXPECT_EQ(w.grid->rowCount(), 4);

    w.CheckBox1->setChecked(true);
    EXPECT_TRUE(w.DateTimePicker1->isEnabled());
    w.DateTimePicker1->setDate(QDate(2026, 3, 10));
    w.DateTimePicker2->setDate(QDate(2026, 3, 9));
    // A reversed lending range is refused before any query runs, and the list again stays as it
    // was.
    w.ToolButton1->trigger();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("借阅时间条件不符合正常逻辑!"));
    EXPECT_EQ(w.grid->rowCount(), 4);

    w.DateTimePicker2->setDate(QDate(2026, 3, 10));
    w.CheckBox3->setChecked(true);
    EXPECT_TRUE(w.ComboBox1->isEnabled());
    w.ComboBox1->setCurrentText(QStringLiteral("否"));
    w.Edit5->setText(QStringLiteral("李四"));
    // Lent on 10 March, still open and Edit5 holding 李四 together leave only l3, and the totals
    // then cover that one row.
    w.ToolButton1->trigger();
    ASSERT_EQ(w.grid->rowCount(), 1);
    EXPECT_EQ(w.grid->value(QStringLiteral("id")).toLongLong(), h.l3);
    w.grid->model()->ensureTotals();
    EXPECT_EQ(w.grid->summaryText(QStringLiteral("价格")), QStringLiteral("25.5"));
    EXPECT_EQ(w.grid->summaryText(QStringLiteral("id")), QStringLiteral("1"));
}

TEST(LoanSearchWindow, PrintsTheListWithItsTotalsAndExportsEveryColumn)
{
    History h;
    // The clock is moved so the report's print date and time, 2027-01-02 08:07:06, cannot be
    // mistaken for a loan date.
    h.clock.set(QDateTime(QDate(2027, 1, 2), QTime(8, 7, 6)));
    ScriptedPrompt prompt;
    TBkJySearchFm w(h.db(), h.state, h.clock);
    w.CheckBox3->setChecked(true);
    w.ComboBox1->setCurrentText(QStringLiteral("是"));
    w.ToolButton1->trigger();
    ASSERT_EQ(w.grid->rowCount(), 2);

    w.ToolButton2->trigger();
    ReportPreview* preview = nullptr;
    // The preview is the visible top-level ReportPreview; if none opened, the prompt messages are
    // printed to explain why.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<ReportPreview*>(top); p && p->isVisible())
            preview = p;
    ASSERT_NE(preview, nullptr) << qPrintable(prompt.messages.join(u'\n'));
    const PreparedReport report = preview->report();
    preview->close();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("loans.pdf"));
    ASSERT_TRUE(exportReportPdf(report, pdf));
    // Some fonts map characters to their radical look-alikes (⽇ for 日): compared in the compatible form.
    const QString out = test::pdfText(pdf, true).normalized(QString::NormalizationForm_KC);
    ASSERT_FALSE(out.isEmpty()) << "pdftotext is installed by scripts/install-deps.sh";
    // The printed totals cover l1 and l4: 价格 25.5 + 40 = 65.5, 实际租金 4.5 + 1 = 5.5 and 赔偿金额 12.6,
    // unrounded unlike the grid footer. 西游记 belongs to the open loan l2 and must not appear.
    for (const char* piece : {"顺序号", "读者编号", "读者姓名", "借阅日期", "已还", "红楼梦", "水浒传", "2026-03-01", "2026-02-01",
                              "价格合计: 65.5", "实际租金合计: 5.5", "赔偿金额合计: 12.6", "2027-01-02", "08:07:06"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(piece))) << piece << "\n" << qPrintable(out);
    EXPECT_FALSE(out.contains(QStringLiteral("西游记")));

    const auto exported = test::sheetOpenedBy(w.ToolButton3);
    ASSERT_TRUE(exported);
    const SheetData& sheet = *exported;
    // A header row plus the two listed loans.
    ASSERT_EQ(sheet.rowCount(), 3);
    EXPECT_EQ(cellText(sheet.cell(0, 0)), QStringLiteral("读者编号"));
    EXPECT_EQ(cellText(sheet.cell(0, 22)), QStringLiteral("押金")); // hidden columns are exported too
    EXPECT_EQ(cellText(sheet.cell(1, 4)), QStringLiteral("红楼梦"));
}

TEST(LoanSearchWindow, DeletingAnOpenLoanGivesTheCountersBackAndLogsIt)
{
    History h;
    ScriptedPrompt prompt;
    TBkJySearchFm w(h.db(), h.state, h.clock);

    // Without the administrators' right nothing is asked.
    h.state.qxadmin = false;
    // l2 is open, so deleting it must give back B2's 数量 and R1's 未还数量.
    ASSERT_TRUE(w.grid->setCurrentByKey(h.l2));
    w.ToolButton4->trigger();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("没有管理员权限！")});
    h.state.qxadmin = true;

    // Answers are used in order: the first question gets no and the loan stays, the second gets
    // yes.
    prompt.answers << false << true;
    w.ToolButton4->trigger(); // No
    EXPECT_EQ(w.grid->rowCount(), 4);
    w.ToolButton4->trigger(); // Yes
    const QString question = QStringLiteral("您是否要删除读者姓名: (张三), 名称: (西游记)\n"
                                            "这本还没有归还: 删除后物品的数量加回 1, 读者的未还数量减 1。");
    // Both triggers ask the same question, which states that the loan is open and which counters
    // change; a successful deletion ends with ok！.
    EXPECT_EQ(prompt.messages.mid(1), (QStringList{question, question, QStringLiteral("ok！")}));
    EXPECT_EQ(w.grid->rowCount(), 3);
    EXPECT_EQ(h.count("select count(*) from 借出记录 where id = ?", {h.l2}), 0);
    // B2 goes from 2 back to 3, and R1's 未还数量 goes from 1 to 0.
    EXPECT_EQ(h.number("图书", "数量", "编号", "B2"), 3);
    EXPECT_EQ(h.number("读者库", "未还数量", "读者编号", "R1"), 0);
    EXPECT_EQ(h.number("读者库", "累计借阅次数", "读者编号", "R1"), 2); // history of lending stays
    const auto log = h.db().first(QStringLiteral("select 事件, 日期, 管理员, 说明 from 管理员日志"));
    ASSERT_TRUE(log);
    EXPECT_EQ(log->value(0).toString(), QStringLiteral("删借出记录"));
    // The log time comes from the test clock, so it compares exactly.
    EXPECT_EQ(Db::toDateTime(log->value(1)), h.clock.now());
    EXPECT_EQ(log->value(2).toString(), QStringLiteral("管理员甲"));
    EXPECT_EQ(log->value(3).toString(), QStringLiteral("读者编号：[R1],姓名:[张三],名称:[西游记]"));

    // A returned loan: only the record goes.
    ASSERT_TRUE(w.grid->setCurrentByKey(h.l4));
    prompt.answers << true;
    w.ToolButton4->trigger();
    // For a returned loan the question has no second line about counters. The second-to-last
    // message is checked because ok！ follows it.
    EXPECT_EQ(prompt.messages.at(prompt.messages.size() - 2), QStringLiteral("您是否要删除读者姓名: (李四), 名称: (水浒传)"));
    EXPECT_EQ(h.number("图书", "数量", "编号", "B3"), 3);
    EXPECT_EQ(h.number("读者库", "未还数量", "读者编号", "R2"), 1);
    // One log row per deletion: l2 and l4.
    EXPECT_EQ(h.count("select count(*) from 管理员日志"), 2);

    // An empty list: nothing asked, nothing said.
    w.Edit1->setText(QStringLiteral("没有这本"));
    // A search that matches nothing empties the grid, and deleting from an empty grid then does
    // nothing.
    w.ToolButton1->trigger();
    const int said = prompt.messages.size();
    w.ToolButton4->trigger();
    EXPECT_EQ(prompt.messages.size(), said);
}

// With the log table dropped, the log insert fails and remove throws DbError. The loan, B1's 数量 of
// 2 and R2's 未还数量 of 1 all stay as before.
TEST(LoanRecords, ALogRecordThatCannotBeWrittenKeepsTheLoanAndItsCounters)
{
    History h;
    h.db().exec(QStringLiteral("drop table 管理员日志"));
    EXPECT_THROW(LoanRecords(h.db(), h.state, h.clock).remove(h.l3), DbError);
    EXPECT_EQ(h.count("select count(*) from 借出记录 where id = ?", {h.l3}), 1);
    EXPECT_EQ(h.number("图书", "数量", "编号", "B1"), 2);
    EXPECT_EQ(h.number("读者库", "未还数量", "读者编号", "R2"), 1);
}

// Each worker first deletes its own loan, which must succeed, then both try l2: one must delete it
// and the other must find it already gone.
TEST(LoanRecords, DesksDeletingAtOnceRestoreEachCounterOnce)
{
    History h;
    // Two more open loans of the same reader and book, and one loan two desks delete together.
    const qint64 a = addLoan(h, {"R1", "张三", "B3", "水浒传", on(3, 11), {}});
    const qint64 b = addLoan(h, {"R1", "张三", "B3", "水浒传", on(3, 12), {}});
    const qint64 both = h.l2;
    std::atomic<int> deleted = 0, gone = 0;
    // test::together runs the lambda for two workers, with indexes 0 and 1, each given a Db. The
    // shared tallies are atomics because both workers update them.
    test::together(h.t.location(), 2, [&](Db& db, int worker) {
        LoanRecords records(db, h.state, h.clock);
        const auto own = records.remove(worker == 0 ? a : b);
        if (!own.done)
            throw std::runtime_error(own.message.toStdString());
        const auto shared = records.remove(both);
        (shared.done ? deleted : gone)++;
    });
    // Each counter is given back exactly once: B3 to 3, B2 to 3 and R1 to 0. There are three log
    // rows (a, b and l2) and 6 − 3 = 3 loan records left.
    EXPECT_EQ(deleted.load(), 1);
    EXPECT_EQ(gone.load(), 1);
    EXPECT_EQ(h.number("图书", "数量", "编号", "B3"), 3);
    EXPECT_EQ(h.number("图书", "数量", "编号", "B2"), 3);
    EXPECT_EQ(h.number("读者库", "未还数量", "读者编号", "R1"), 0);
    EXPECT_EQ(h.count("select count(*) from 管理员日志"), 3);
    EXPECT_EQ(h.count("select count(*) from 借出记录"), 3);
}
