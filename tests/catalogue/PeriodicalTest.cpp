/*
 * Tests periodicals in the 期刊 table. It covers the entry window TQkAddFm, PeriodicalList's search
 * queries, and the list window TQkSearchFm with its permissions, searching, deleting and adding.
 * It also covers the edit window TQkEditFm and PeriodicalEdit, whose save writes only the columns
 * the operator changed, so counters changed meanwhile by the lending desks survive. Prints,
 * export, and a full lend and return through LendingDesk and ReturnDesk follow. PeriodicalDesk
 * extends Desk with the permission and the seeded level, place and publisher rows the windows
 * offer, plus helpers to insert an issue and read back one stored column.
 */
#include "catalogue/Periodicals.h"
#include "catalogue/QkAddUt.h"
#include "catalogue/QkEditUt.h"
#include "catalogue/QkSearchUt.h"
#include "circulation/LendingDesk.h"
#include "circulation/ReturnDesk.h"
#include "report/ReportOutput.h"
#include "support/Desk.h"
#include "support/ExportedSheet.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompt.h"
#include "support/Together.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::Desk;
using shelvar::test::ScriptedPrompt;
using shelvar::test::testNow;

namespace {

// qxqkxg grants periodical editing. The seeded 珍藏 level, 期刊阅览室 place and 读者出版社 publisher are what
// the entry window's combos can offer.
struct PeriodicalDesk : Desk {
    PeriodicalDesk()
    {
        state.qxqkxg = true;
        db().execute(QStringLiteral("insert into 物品级别(名称, 租金, 可借数量) values ('珍藏', 0, 1)"));
        db().execute(QStringLiteral("insert into 存放位置(存放位置名) values ('期刊阅览室')"));
        db().execute(QStringLiteral("insert into 出版社名(出版社名, isbn) values ('读者出版社', '7-5527')"));
    }
    // An issue as it may stand in the table; null columns stay null.
    void issue(const char* no, const char* title, const char* barcode, int copies, const char* price,
               const char* place = "期刊阅览室", const char* cn = "CN62-1118/Z")
    {
        // 分类, 状态, 借出次数 and 物品级别 are fixed. The price is parsed with Money::parse and dereferenced,
        // so every price given here must parse.
        db().execute(QStringLiteral("insert into 期刊(编号, 名称, 条形码, 数量, 价格, 存放位置, 分类, 国内统一刊号, 状态, "
                                    "借出次数, 物品级别) values (?, ?, ?, ?, ?, ?, '综合', ?, '正常', 0, '普通')"),
                     {QString::fromUtf8(no), QString::fromUtf8(title), QString::fromUtf8(barcode), copies,
                      QVariant::fromValue(*Money::parse(QString::fromUtf8(price))), QString::fromUtf8(place),
                      QString::fromUtf8(cn)});
    }
    // The column name is spliced into the statement text and is only ever a test constant; the
    // number is bound.
    QVariant stored(const char* column, const char* number)
    {
        return db().scalar(QStringLiteral("select %1 from 期刊 where 编号 = ?").arg(QString::fromUtf8(column)),
                           {QString::fromUtf8(number)});
    }
    void fill(TQkAddFm& w, const char* number, const char* title, const char* barcode)
    {
        w.Edit1->setText(QString::fromUtf8(number));
        w.Edit2->setText(QString::fromUtf8(title));
        w.Edit3->setText(QString::fromUtf8(barcode));
    }
};

// The 编号 of every grid row, in the grid's current order.
QStringList listed(DataGrid* grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->value(r, QStringLiteral("编号")).toString();
    return out;
}

} // namespace

// Return in the barcode box trims " 977100 " and copies the stored issue into the boxes. The
// stored level ' 珍藏 ' selects 珍藏. Saving stores every box, trims py to "DZ", sets 入库时间 to the
// clock's date at midnight and 登记人 from the login state, and then clears the boxes for the next
// issue.
TEST(PeriodicalEntry, BarcodeCopiesTheStoredIssueAndSavingStoresEveryBox)
{
    PeriodicalDesk d;
    // A stored issue of the barcode; its 邮发代号 and 第几期 are null.
    d.db().execute(QStringLiteral(
        "insert into 期刊(编号, 名称, 条形码, 物品级别, 出版社, 存放位置, 分类, 二级分类, ISSN, 国内统一刊号, 总第几期, "
        "价格, py, 简介, 数量, 状态) values ('Q1', '读者', '977100', ' 珍藏 ', '读者出版社', '期刊阅览室', '综合', "
        "'文摘', '1005-1805', 'CN62-1118/Z', '512', 6.5, 'DZ', '文摘月刊', 3, '不外借')"));
    ScriptedPrompt prompt;
    TQkAddFm w(d.db(), d.state, d.clock);
    EXPECT_EQ(w.ComboBox2->currentText(), QStringLiteral("普通"));
    EXPECT_EQ(w.ComboBox6->currentText(), QStringLiteral("正常"));
    EXPECT_EQ(w.Edit4->text(), QStringLiteral("1"));
    EXPECT_EQ(w.Edit10->text(), QStringLiteral("0"));
    // The one seeded place is offered first.
    EXPECT_EQ(w.ComboBox3->findText(QStringLiteral("期刊阅览室")), 0);

    w.Edit1->setText(QStringLiteral("Q2"));
    w.Edit4->setText(QStringLiteral("2"));
    w.Edit7->setText(QStringLiteral("2-96"));
    w.Edit8->setText(QStringLiteral("9"));
    w.Edit3->setText(QStringLiteral(" 977100 "));
    w.Edit3->setFocus();
    QTest::keyClick(w.Edit3, Qt::Key_Return);
    EXPECT_TRUE(prompt.messages.isEmpty()); // silently
    EXPECT_EQ(w.Edit2->text(), QStringLiteral("读者"));
    EXPECT_EQ(w.ComboBox2->currentText(), QStringLiteral("珍藏"));
    EXPECT_EQ(w.ComboBox1->currentText(), QStringLiteral("读者出版社"));
    EXPECT_EQ(w.ComboBox5->currentText(), QStringLiteral("文摘"));
    EXPECT_EQ(w.Edit5->text(), QStringLiteral("1005-1805"));
    EXPECT_EQ(w.Edit6->text(), QStringLiteral("CN62-1118/Z"));
    EXPECT_EQ(w.Edit9->text(), QStringLiteral("512"));
    EXPECT_EQ(w.Edit10->text(), QStringLiteral("6.5"));
    EXPECT_EQ(w.Edit11->text(), QStringLiteral("DZ"));
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("文摘月刊"));
    // Null columns leave what was typed; 编号, 数量 and 状态 are never copied.
    EXPECT_EQ(w.Edit7->text(), QStringLiteral("2-96"));
    EXPECT_EQ(w.Edit8->text(), QStringLiteral("9"));
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("Q2"));
    EXPECT_EQ(w.Edit4->text(), QStringLiteral("2"));
    EXPECT_EQ(w.ComboBox6->currentText(), QStringLiteral("正常"));

    w.Edit2->setText(QStringLiteral("读者ab"));
    EXPECT_EQ(w.Edit11->text(), QStringLiteral("DZ ")); // the initials keep the blank until stored
    w.DateTimePicker1->setDate(QDate(2010, 9, 1));
    w.Button1->click();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("保存完毕")});
    EXPECT_EQ(d.stored("名称", "Q2").toString(), QStringLiteral("读者ab"));
    EXPECT_EQ(d.stored("py", "Q2").toString(), QStringLiteral("DZ"));
    EXPECT_EQ(d.stored("条形码", "Q2").toString(), QStringLiteral("977100"));
    EXPECT_EQ(d.stored("邮发代号", "Q2").toString(), QStringLiteral("2-96"));
    EXPECT_EQ(d.stored("第几期", "Q2").toString(), QStringLiteral("9"));
    EXPECT_EQ(d.stored("物品级别", "Q2").toString(), QStringLiteral("珍藏"));
    EXPECT_EQ(d.stored("数量", "Q2").toInt(), 2);
    EXPECT_EQ(Money::fromVariant(d.stored("价格", "Q2")).toString(), QStringLiteral("6.5"));
    EXPECT_EQ(d.stored("出版时间", "Q2").toString(), QStringLiteral("2010-09-01"));
    // Only the date of the clock counts; the time of day is dropped.
    EXPECT_EQ(Db::toDateTime(d.stored("入库时间", "Q2")), QDateTime(testNow().date(), QTime(0, 0)));
    EXPECT_EQ(d.stored("借出次数", "Q2").toInt(), 0);
    EXPECT_EQ(d.stored("登记人", "Q2").toString(), QStringLiteral("管理员甲"));
    EXPECT_EQ(d.stored("状态", "Q2").toString(), QStringLiteral("正常"));

    // Cleared after saving, 编号 too; the picker keeps its date.
    EXPECT_EQ(w.Edit1->text(), QString());
    EXPECT_EQ(w.Edit2->text(), QString());
    EXPECT_EQ(w.Edit7->text(), QString());
    EXPECT_EQ(w.ComboBox2->currentText(), QStringLiteral("普通"));
    EXPECT_EQ(w.Edit4->text(), QStringLiteral("1"));
    EXPECT_EQ(w.DateTimePicker1->date(), QDate(2010, 9, 1));

    // A barcode nobody has changes nothing.
    w.Edit2->setText(QStringLiteral("新刊"));
    w.Edit3->setText(QStringLiteral("000"));
    QTest::keyClick(w.Edit3, Qt::Key_Return);
    EXPECT_EQ(w.Edit2->text(), QStringLiteral("新刊"));
}

// Each case starts from a valid fill and spoils one thing: a required box emptied or blank, the
// level combo emptied, a price that is not a number, or a 编号 already stored. The duplicate gets
// past the window's checks, so the database refuses the insert and its message, not "保存完毕", is
// shown. In every case exactly one message appears and the table keeps its single row.
TEST(PeriodicalEntry, RequiredBoxesAndTheDatabasesOwnRefusal)
{
    PeriodicalDesk d;
    d.issue("Q1", "读者", "977100", 1, "5");
    ScriptedPrompt prompt;
    TQkAddFm w(d.db(), d.state, d.clock);
    const char* const required = "字体加重的项目必须填写完整!";
    struct Case {
        QLineEdit* box;      // emptied, or given the text
        QComboBox* combo;
        const char* text;
        const char* message;
    } cases[] = {
        {w.Edit1, nullptr, "", required}, {w.Edit2, nullptr, "  ", required}, {w.Edit3, nullptr, "", required},
        {w.Edit4, nullptr, "", required}, {w.Edit10, nullptr, "", required},  {nullptr, w.ComboBox2, "", required},
        {w.Edit10, nullptr, "1.2.3", "价格必须是数字!"},
        // 编号 stored already: the database refuses, and says so.
        {w.Edit1, nullptr, "Q1", nullptr},
    };
    for (const Case& c : cases) {
        d.fill(w, "Q9", "青年文摘", "977200");
        w.Edit4->setText(QStringLiteral("1"));
        w.Edit10->setText(QStringLiteral("3"));
        w.ComboBox2->setEditText(QStringLiteral("普通"));
        if (c.box)
            c.box->setText(QString::fromUtf8(c.text));
        else
            c.combo->setEditText(QString::fromUtf8(c.text));
        prompt.messages.clear();
        w.Button1->click();
        ASSERT_EQ(prompt.messages.size(), 1) << c.text;
        if (c.message)
            EXPECT_EQ(prompt.messages[0], QString::fromUtf8(c.message)) << c.text;
        else
            EXPECT_NE(prompt.messages[0], QStringLiteral("保存完毕"));
        EXPECT_EQ(d.count("select count(*) from 期刊"), 1) << c.text;
        // Edit2 is blank only in the case that blanked it, so a refusal leaves the boxes as typed
        // for correction.
        EXPECT_EQ(w.Edit2->text().trimmed().isEmpty(), c.box == w.Edit2); // the boxes stay for a correction
    }
}

// search returns SQL with bound parameters, or a refusal. A containing search matches "%"
// literally, so "%读" finds only "50%读者". An exact search compares the value untrimmed, and an
// empty field or value is refused.
TEST(PeriodicalList, SearchesExactAndContainingAsTyped)
{
    PeriodicalDesk d;
    d.issue("Q1", "读者", "977100", 1, "5");
    d.issue("Q2", "青年读者", "977101", 2, "6", "二楼");
    d.issue("Q3", "故事会", "977102", 1, "4");
    d.issue("Q4", "50%读者", "977103", 1, "4");
    PeriodicalList list(d.db());
    struct Case {
        const char* field;
        const char* value;
        bool exact;
        QStringList numbers;
    } cases[] = {
        {"名称", "读者", false, {"Q1", "Q2", "Q4"}},
        {"名称", "读者", true, {"Q1"}},
        {"名称", "青年读者杂志", false, {}},
        {"名称", "%读", false, {"Q4"}}, // a percent sign is a character like any other
        {"存放位置", "二楼", true, {"Q2"}},
        {"条形码", "9771", false, {"Q1", "Q2", "Q3", "Q4"}},
        {"编号", "Q3", true, {"Q3"}},
        {"名称", "读者 ", true, {}}, // taken as typed, blanks too
    };
    for (const Case& c : cases) {
        const BookQuery q = list.search(QString::fromUtf8(c.field), QString::fromUtf8(c.value), c.exact);
        ASSERT_TRUE(q.runs()) << c.field << " " << c.value << " " << q.refusal.toStdString();
        QStringList found;
        // The order is appended so the comparison does not depend on the order rows come back in.
        for (const QSqlRecord& r : d.db().all(q.sql + QStringLiteral(" order by 编号"), q.params))
            found << r.value(QStringLiteral("编号")).toString();
        EXPECT_EQ(found, c.numbers) << c.field << " " << c.value;
    }
    EXPECT_EQ(list.search(QString(), QStringLiteral("读者"), false).refusal, QStringLiteral("请填写好查询条件!"));
    EXPECT_EQ(list.search(QStringLiteral("名称"), QString(), false).refusal, QStringLiteral("请填写好查询条件!"));
    // A field typed into the box must be a column: nothing else enters the statement.
    const BookQuery bad = list.search(QStringLiteral("名称 = 名称 or 1"), QStringLiteral("x"), true);
    EXPECT_FALSE(bad.runs());
    EXPECT_FALSE(bad.refusal.isEmpty());
}

// Without the add, edit and delete permissions those commands start disabled. The full list sums
// 数量 as 1+2+4 = 7 and counts 3 编号. RadioButton2, checked at first, searches containing: "读者" gives
// Q1 and Q2, and after RadioButton1 the same search gives only Q1. Return in Edit1 searches like
// the search command.
TEST(PeriodicalListWindow, OpensWithEveryIssueSearchesAndGatesItsCommands)
{
    PeriodicalDesk d;
    d.issue("Q1", "读者", "977100", 1, "5");
    d.issue("Q2", "青年读者", "977101", 2, "6");
    d.issue("Q3", "故事会", "977102", 4, "4");
    {
        LoginState limited = d.state;
        limited.qxadddata = limited.qxqkxg = limited.qxdel = false;
        TQkSearchFm w(d.db(), limited, d.clock, d.registry);
        EXPECT_FALSE(w.addButton->isEnabled());
        EXPECT_FALSE(w.editButton->isEnabled());
        EXPECT_FALSE(w.deleteButton->isEnabled());
    }
    ScriptedPrompt prompt;
    TQkSearchFm w(d.db(), d.state, d.clock, d.registry);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("期刊管理"));
    EXPECT_TRUE(w.addButton->isEnabled() && w.editButton->isEnabled() && w.deleteButton->isEnabled());
    EXPECT_EQ(listed(w.grid).size(), 3);
    EXPECT_EQ(w.grid->summaryText(QStringLiteral("数量")), QStringLiteral("7"));
    EXPECT_EQ(w.grid->summaryText(QStringLiteral("编号")), QStringLiteral("3"));
    QStringList fields;
    for (int i = 0; i < w.ComboBox1->count(); ++i)
        fields << w.ComboBox1->itemText(i);
    EXPECT_EQ(fields, (QStringList{"编号", "条形码", "名称", "存放位置"}));
    EXPECT_EQ(w.ComboBox1->currentText(), QStringLiteral("编号"));
    EXPECT_TRUE(w.RadioButton2->isChecked());

    w.searchButton->trigger();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("请填写好查询条件!"));
    w.ComboBox1->setCurrentText(QStringLiteral("名称"));
    w.Edit1->setText(QStringLiteral("读者"));
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    QStringList found = listed(w.grid);
    found.sort();
    EXPECT_EQ(found, (QStringList{"Q1", "Q2"}));
    w.RadioButton1->setChecked(true);
    w.searchButton->trigger();
    EXPECT_EQ(listed(w.grid), QStringList{"Q1"});
    w.showAllButton->trigger();
    EXPECT_EQ(listed(w.grid).size(), 3);

    // 删除 asks with the issue's name; No keeps it, Yes deletes it.
    ASSERT_TRUE(w.grid->setCurrentByKey(QStringLiteral("Q3")));
    // No answer is queued yet, so the question counts as No and all three rows stay.
    w.deleteButton->trigger();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("您是否要删除\" 故事会\""));
    EXPECT_EQ(d.count("select count(*) from 期刊"), 3);
    // The queued true answers Yes to the next question.
    prompt.answers << true;
    w.deleteButton->trigger();
    EXPECT_EQ(d.count("select count(*) from 期刊 where 编号 = 'Q3'"), 0);
    EXPECT_EQ(listed(w.grid).size(), 2);

    // 添加 opens the entry window; the list is not read again.
    w.addButton->trigger();
    EXPECT_NE(d.registry.find<TQkAddFm>(), nullptr);
}

// The edit window loads the current row. 数量 and 借出次数 are changed behind its back, and its save
// writes only the changed name, price and date, so the new counters stay. Unlike the entry window,
// py is stored as built, trailing blank included. Afterwards the list's current row shows the new
// name.
TEST(PeriodicalListWindow, EditChangesTheCurrentIssueAndOnlyWhatTheOperatorChanged)
{
    PeriodicalDesk d;
    d.issue("Q1", "读者", "977100", 3, "5");
    d.issue("Q2", "故事会", "977102", 1, "4");
    ScriptedPrompt prompt;
    TQkSearchFm list(d.db(), d.state, d.clock, d.registry);
    ASSERT_TRUE(list.grid->setCurrentByKey(QStringLiteral("Q1")));
    list.editButton->trigger();
    auto* edit = d.registry.find<TQkEditFm>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->windowTitle(), QStringLiteral("期刊编辑"));
    EXPECT_EQ(edit->DBEdit1->text(), QStringLiteral("Q1"));
    EXPECT_EQ(edit->DBEdit2->text(), QStringLiteral("读者"));
    EXPECT_EQ(edit->DBEdit12->text(), QStringLiteral("5"));
    EXPECT_EQ(edit->DBEdit4->text(), QStringLiteral("3"));

    // Meanwhile a desk lends a copy: the quantity the window shows is old.
    d.db().execute(QStringLiteral("update 期刊 set 数量 = 2, 借出次数 = 1 where 编号 = 'Q1'"));
    edit->DBEdit2->setText(QStringLiteral("读者合订ab"));
    EXPECT_EQ(edit->DBEdit11->text(), QStringLiteral("DZHD "));
    edit->DBEdit12->setText(QStringLiteral("7.25"));
    edit->DBEdit10->setText(QStringLiteral("2010年9月"));
    edit->Button1->click();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("保存完毕"));
    EXPECT_EQ(d.stored("名称", "Q1").toString(), QStringLiteral("读者合订ab"));
    EXPECT_EQ(d.stored("py", "Q1").toString(), QStringLiteral("DZHD ")); // stored as built
    EXPECT_EQ(Money::fromVariant(d.stored("价格", "Q1")).toString(), QStringLiteral("7.25"));
    EXPECT_EQ(d.stored("出版时间", "Q1").toString(), QStringLiteral("2010年9月"));
    EXPECT_EQ(d.stored("数量", "Q1").toInt(), 2);
    EXPECT_EQ(d.stored("借出次数", "Q1").toInt(), 1);
    EXPECT_EQ(list.grid->value(QStringLiteral("名称")).toString(), QStringLiteral("读者合订ab"));

    // The quantity itself is this window's to change; a refusal keeps the window.
    TQkEditFm again(d.db(), d.state, QStringLiteral("Q1"));
    again.DBEdit4->setText(QStringLiteral("5"));
    again.DBEdit1->setText(QStringLiteral("Q2"));
    again.Button1->click();
    EXPECT_NE(prompt.messages.last(), QStringLiteral("保存完毕"));
    EXPECT_EQ(d.stored("数量", "Q1").toInt(), 2);
    again.DBEdit1->setText(QStringLiteral("Q1"));
    again.Button1->click();
    EXPECT_EQ(d.stored("数量", "Q1").toInt(), 5);

    EXPECT_EQ(PeriodicalEdit::check({{QStringLiteral("编号"), QStringLiteral("Q1")}, {QStringLiteral("借出次数"), QStringLiteral("x")}}),
              QStringLiteral("借出次数必须是整数!"));
    EXPECT_EQ(PeriodicalEdit::check({{QStringLiteral("编号"), QStringLiteral(" ")}}), QStringLiteral("期刊编号不能为空!"));
}

// Two workers on their own connections to the same database: one lends ten times, the other saves
// ten name changes from the same old snapshot. Since each save writes only 名称, the counters end at
// 40 - 10 = 30 and 10, and the name is the last one saved.
TEST(PeriodicalListWindow, EditingWhileTwoDesksLendKeepsTheirCounters)
{
    PeriodicalDesk d;
    d.issue("Q1", "读者", "977100", 40, "5");
    const ColumnValues before = *PeriodicalEdit(d.db()).load(QStringLiteral("Q1"));
    test::together(d.t.location(), 2, [&](Db& db, int worker) {
        for (int i = 0; i < 10; ++i) {
            if (worker == 0) {
                db.transact([&] {
                    db.execute(QStringLiteral("update 期刊 set 数量 = 数量 - 1, 借出次数 = 借出次数 + 1 where 编号 = 'Q1'"));
                });
            } else {
                // after always starts from the original snapshot, so 名称 is the only column that
                // differs from before.
                ColumnValues after = before;
                after[QStringLiteral("名称")] = QStringLiteral("读者 %1").arg(i);
                PeriodicalEdit(db).save(QStringLiteral("Q1"), before, after);
            }
        }
    });
    EXPECT_EQ(d.stored("数量", "Q1").toInt(), 30);
    EXPECT_EQ(d.stored("借出次数", "Q1").toInt(), 10);
    EXPECT_EQ(d.stored("名称", "Q1").toString(), QStringLiteral("读者 9"));
}

namespace {

// Exports the report as PDF and returns its text, NFKC-normalized so compatibility forms compare
// equal to the plain strings in the tests.
QString pdfOf(const PreparedReport& report, const QTemporaryDir& dir, const char* name)
{
    const QString pdf = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(exportReportPdf(report, pdf));
    return test::pdfText(pdf).normalized(QString::NormalizationForm_KC);
}

} // namespace

// The list print holds the column heads, the clock's date and time, and totals that add each row
// once. 数量 is 2 + 1 = 3 and 价格 is 12.5 + 6.25 = 18.75; it is not price times quantity, which would
// give 31.25. The label print shows one 分类 per issue. With the current-only flag set, the print
// holds only Q2, in the order 国内统一刊号, 编号, 条形码.
TEST(PeriodicalPrints, ListLabelsAndTheCurrentIssue)
{
    PeriodicalDesk d;
    d.issue("Q1", "读者", "977100", 2, "12.5");
    d.issue("Q2", "故事会", "977102", 1, "6.25", "二楼", "CN31-1060/I");
    TQkSearchFm w(d.db(), d.state, d.clock, d.registry);
    QTemporaryDir dir;

    const auto list = w.preparePrint(PeriodicalPrint::List);
    ASSERT_TRUE(list);
    const QString text = pdfOf(*list, dir, "list.pdf");
    for (const char* piece : {"编号", "条形码", "名称", "分类", "存放位置", "数量", "2026-03-14", "09:30:00", "故事会",
                              "977100", "总数量: 3", "总价格:18.75"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece << "\n" << qPrintable(text);

    const auto labels = w.preparePrint(PeriodicalPrint::Labels);
    ASSERT_TRUE(labels);
    const QString labelText = pdfOf(*labels, dir, "labels.pdf");
    EXPECT_EQ(labelText.count(QStringLiteral("综合")), 2);
    EXPECT_TRUE(labelText.contains(QStringLiteral("977102")));

    const auto barcodes = w.preparePrint(PeriodicalPrint::Barcodes);
    ASSERT_TRUE(barcodes);
    EXPECT_EQ(barcodes->pageCount(), 1);

    ASSERT_TRUE(w.grid->setCurrentByKey(QStringLiteral("Q2")));
    const auto one = w.preparePrint(PeriodicalPrint::Label, true);
    ASSERT_TRUE(one);
    const QString oneText = pdfOf(*one, dir, "label.pdf");
    EXPECT_FALSE(oneText.contains(QStringLiteral("977100")));
    EXPECT_LT(oneText.indexOf(QStringLiteral("CN31-1060/I")), oneText.indexOf(QStringLiteral("Q2")));
    EXPECT_LT(oneText.indexOf(QStringLiteral("Q2")), oneText.indexOf(QStringLiteral("977102")));
    EXPECT_EQ(w.preparePrint(PeriodicalPrint::Barcodes, true)->pageCount(), 1);
}

// After a 名称 search for "读者" and a descending sort, the sheet's header holds every column of 期刊.
// Its rows follow the shown order, Q2 then Q1, with Q3 filtered out.
TEST(PeriodicalListWindow, ExportKeepsEveryFieldOfTheShownList)
{
    PeriodicalDesk d;
    d.issue("Q1", "读者", "977100", 2, "12.5");
    d.issue("Q2", "青年读者", "977101", 1, "6");
    d.issue("Q3", "故事会", "977102", 1, "4");
    TQkSearchFm w(d.db(), d.state, d.clock, d.registry);
    w.ComboBox1->setCurrentText(QStringLiteral("名称"));
    w.Edit1->setText(QStringLiteral("读者"));
    w.searchClick();
    w.grid->sortBy(QStringLiteral("编号"), Qt::DescendingOrder);
    const auto sheet = test::exportedSheet(*w.grid->model(), 2);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(test::lowerHeader(*sheet), test::lowerColumns(d.db(), QStringLiteral("期刊")));
    EXPECT_EQ(sheet->row(1).value(0).toString(), QStringLiteral("Q2"));
    EXPECT_EQ(sheet->row(2).value(0).toString(), QStringLiteral("Q1"));
}

// An issue entered at the entry window is lent and returned at the desks.
TEST(PeriodicalLending, AnEnteredIssueIsLentAndReturned)
{
    PeriodicalDesk d;
    d.state.qxborrow = d.state.qxreturn = true;
    d.addReader(QStringLiteral("R1"), QStringLiteral("王五"), QStringLiteral("C1"));
    // Zeroing the reader's counters makes the values after lending count exactly this one loan.
    d.db().execute(QStringLiteral("update 读者库 set 未还数量 = 0, 累计借阅次数 = 0"));
    ColumnValues typed = PeriodicalEntry::cleared();
    typed[QStringLiteral("编号")] = QStringLiteral("Q7");
    typed[QStringLiteral("名称")] = QStringLiteral("读者");
    typed[QStringLiteral("条形码")] = QStringLiteral("977100");
    typed[QStringLiteral("数量")] = QStringLiteral("2");
    typed[QStringLiteral("出版时间")] = QStringLiteral("2026-03-01");
    // An empty string from check means the typed values are accepted.
    ASSERT_EQ(PeriodicalEntry::check(typed), QString());
    PeriodicalEntry(d.db(), d.state, d.clock).store(typed);

    LendingDesk lending(d.db(), d.state, d.clock);
    const auto reader = lending.findReader(QStringLiteral("R1"));
    ASSERT_TRUE(reader.reader) << reader.message.toStdString();
    const auto found = lending.findItems(LendingDesk::kKindPeriodicals, LendingDesk::kByBarcode, QStringLiteral("977100"));
    ASSERT_EQ(found.rows.size(), 1) << found.message.toStdString();
    // Lending needs the reader first, then the rows found by barcode, then admit, whose result is
    // passed to lend.
    const auto admitted = lending.admit(*reader.reader, found.rows.first(), LendingDesk::kKindPeriodicals, {});
    ASSERT_TRUE(admitted.item) << admitted.refusal.toStdString();
    const auto lent = lending.lend(*reader.reader, {*admitted.item});
    ASSERT_EQ(lent.lent.size(), 1) << lent.refusals.join(u'\n').toStdString();
    // Lending one copy takes 数量 from 2 to 1 and adds one to 借出次数 and to the reader's two counters.
    // Returning it restores 数量 and the reader's unreturned count, keeps 借出次数 at 1, and marks the
    // loan 已还.
    EXPECT_EQ(d.stored("数量", "Q7").toInt(), 1);
    EXPECT_EQ(d.stored("借出次数", "Q7").toInt(), 1);
    EXPECT_EQ(d.count("select 未还数量 from 读者库 where 读者编号 = 'R1'"), 1);
    EXPECT_EQ(d.count("select 累计借阅次数 from 读者库 where 读者编号 = 'R1'"), 1);

    ReturnDesk returning(d.db(), d.state, d.clock);
    // The loan is found by the issue's 编号 together with the 期刊 category.
    const qint64 loan = d.db().scalar(QStringLiteral("select id from 借出记录 where 编号 = 'Q7' and 类别 = '期刊'")).toLongLong();
    ReturnDesk::Entry entry;
    entry.daysKept = QStringLiteral("1");
    const auto back = returning.giveBack(loan, entry);
    ASSERT_TRUE(back.returned) << back.message.toStdString();
    EXPECT_EQ(d.stored("数量", "Q7").toInt(), 2);
    EXPECT_EQ(d.stored("借出次数", "Q7").toInt(), 1);
    EXPECT_EQ(d.count("select 未还数量 from 读者库 where 读者编号 = 'R1'"), 0);
    EXPECT_EQ(d.count("select count(*) from 借出记录 where 编号 = 'Q7' and 已还 = '是'"), 1);
}
