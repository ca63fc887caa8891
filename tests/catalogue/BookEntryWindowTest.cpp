/*
 * Drives the book entry window TBkAddFm through its widgets against a Desk test database, checking
 * what it shows on opening, how its boxes react to typing and Enter, and what a save stores in 图书.
 * Each test seeds tables through d.db() and sets switches on d.state before building the window,
 * then reads back both widget text and stored rows. ScriptedPrompt records every message the
 * window shows and hands out the texts it asks for, so tests clear prompt.messages before each
 * step they check. Tests that check Enter handling or focus call show() first.
 */
#include "catalogue/BkAddUt.h"
#include "report/ReportOutput.h"
#include "report/ReportTestKit.h"
#include "support/Desk.h"
#include "support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::Desk;
using shelvar::test::ScriptedPrompt;

namespace {

// The form with the boxes a save needs.
void fill(TBkAddFm& w, const QString& number, const QString& title = QStringLiteral("图书管理"))
{
    // Edit1 takes the book number, Edit3 the barcode, Edit2 the title and Edit7 the price, as the
    // save tests read them back. Each call overwrites all four, so a loop can refill the form with
    // a new number.
    w.Edit1->setText(number);
    w.Edit3->setText(QStringLiteral("9787302123456"));
    w.Edit2->setPlainText(title);
    w.Edit7->setText(QStringLiteral("12.5"));
}

void pressEnter(QWidget* box)
{
    // Focus is set before the key so the window's Enter handling starts from this box; callers
    // then check which box focus moved on to.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
}

QStringList storedNumbers(Desk& d)
{
    QStringList out;
    // Sorted by 编号 so the result can be compared to a fixed list whatever order the rows were
    // stored in.
    for (const QSqlRecord& r : d.db().all(QStringLiteral("select 编号 from 图书 order by 编号")))
        out << r.value(0).toString();
    return out;
}

} // namespace

TEST(BookEntryWindow, OpensWithListsCaptionsAndClearedBoxes)
{
    Desk d;
    d.db().execute(QStringLiteral("insert into 分类(名称) values ('文学')"));
    d.db().execute(QStringLiteral("insert into a2(名称) values ('甲')"));
    // The captions are set before the window is built; Label1, Label2 and ComboBox11's accessible
    // name are expected to carry them.
    d.state.a1 = QStringLiteral("密级");
    d.state.a2 = QStringLiteral("馆藏");
    TBkAddFm w(d.db(), d.state, d.clock);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("添加图书---字体加重的项必须填写"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("密级"));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("馆藏"));
    EXPECT_EQ(w.ComboBox11->accessibleName(), QStringLiteral("馆藏"));
    EXPECT_EQ(w.Edit19->accessibleName(), QStringLiteral("录入多册(数量)"));
    EXPECT_GE(w.ComboBox1->findText(QStringLiteral("文学")), 0);
    EXPECT_GE(w.ComboBox11->findText(QStringLiteral("甲")), 0);
    // ComboBox9 and ComboBox10 each hold two entries, although this test seeds no table for them.
    EXPECT_EQ(w.ComboBox9->count(), 2);
    EXPECT_EQ(w.ComboBox10->count(), 2);
    const BookRecord r = w.record();
    const BookRecord cleared = clearedBookRecord();
    // Each pair is (value in the opened form, expected value): most fields must equal
    // clearedBookRecord(), while title, a2 and number must be empty.
    for (auto [got, want] : {std::pair{r.barcode, cleared.barcode}, {r.copies, cleared.copies}, {r.pages, cleared.pages},
                             {r.price, cleared.price}, {r.state, cleared.state}, {r.level, cleared.level},
                             {r.currency, cleared.currency}, {r.document, cleared.document}, {r.source, cleared.source},
                             {r.title, QString()}, {r.a2, QString()}, {r.number, QString()}})
        EXPECT_EQ(got, want);
    // Edit20 is the separator placed between a number and its copy index;
    // SeveralCopiesWithTheirOwnLabels sets it to "-" and gets B01-1.
    EXPECT_EQ(w.Edit20->text(), QStringLiteral("."));
    // Edit13 holds the pinyin, which follows the title rather than being typed, so it opens
    // disabled.
    EXPECT_FALSE(w.Edit13->isEnabled());
    EXPECT_FALSE(w.Edit17->isVisibleTo(&w));
    EXPECT_FALSE(w.GroupBox1->isVisibleTo(&w));
    // CheckBox1 is the 保存后清空数据 switch, on by default; GroupBox1 holds the automatic numbering
    // boxes and stays hidden until CheckBox2 is set.
    EXPECT_TRUE(w.CheckBox1->isChecked());

    // The donor box comes with 捐赠 and goes, emptied, with anything else.
    w.ComboBox10->setEditText(QStringLiteral(" 捐赠 "));
    // The source text is trimmed before it is compared, since " 捐赠 " with blanks still shows the
    // donor box.
    EXPECT_TRUE(w.Edit17->isVisibleTo(&w));
    w.Edit17->setText(QStringLiteral("张三"));
    w.ComboBox10->setEditText(QStringLiteral("购买"));
    EXPECT_FALSE(w.Edit17->isVisibleTo(&w));
    // Hiding the donor box also empties it, so a donor typed for a gift is not kept for a
    // purchase.
    EXPECT_TRUE(w.Edit17->text().isEmpty());
    w.CheckBox2->setChecked(true);
    EXPECT_TRUE(w.GroupBox1->isVisibleTo(&w));
}

TEST(BookEntryWindow, PinyinFollowsTheTitle)
{
    Desk d;
    TBkAddFm w(d.db(), d.state, d.clock);
    const struct {
        const char* title;
        const char* py;
    } cases[] = {{"图书管理", "TSGL"}, {"C语言", ""}, {"", ""}};
    for (const auto& c : cases) {
        w.Edit2->setPlainText(QString::fromUtf8(c.title));
        // Streaming c.title names the failing case in the test output.
        EXPECT_EQ(w.Edit13->text(), QString::fromUtf8(c.py)) << c.title;
    }
}

TEST(BookEntryWindow, EnterProposesTheCallNumberAndMovesOn)
{
    Desk d;
    for (int zch : {1, 2, 7})
        d.db().execute(QStringLiteral("insert into 图书(编号, 分类号, zch) values (?, 'I247.5', ?)"), {zch, zch});
    TBkAddFm w(d.db(), d.state, d.clock);
    w.show();
    w.Edit5->setText(QStringLiteral("I247.5"));
    pressEnter(w.Edit5);
    // The proposal is the highest zch plus one, not the count plus one: 7 + 1 = 8 gives "I247.5/8"
    // in Edit4 and 8 in Edit18.
    EXPECT_EQ(w.Edit4->text(), QStringLiteral("I247.5/8"));
    EXPECT_EQ(w.Edit18->text(), QStringLiteral("8"));
    // After the proposal, focus moves on to Edit6.
    EXPECT_EQ(w.focusWidget(), w.Edit6);
    // An empty class leaves the boxes alone.
    w.Edit5->clear();
    pressEnter(w.Edit5);
    EXPECT_EQ(w.Edit4->text(), QStringLiteral("I247.5/8"));
}

TEST(BookEntryWindow, BarcodeFindsThePublisherWarnsAndCopiesTheBook)
{
    Desk d;
    // The digits of both '7-302' and '7-3021' begin the barcode's ISBN part; the test expects the
    // '7-302' row to be the one chosen.
    d.db().execute(QStringLiteral("insert into 出版社名(出版社名, isbn) values ('清华大学出版社', '7-302'), ('分社', '7-3021')"));
    d.db().execute(QStringLiteral("insert into 图书(编号, 条形码, 名称, 作者, zch, 价格, 数量, 物品级别) values ('B01', '9787302123456', '旧书', '鲁迅', 4, 9.5, 1, '普通')"));
    // One ScriptedPrompt serves all three windows below, so its messages are cleared between the
    // blocks.
    ScriptedPrompt prompt;
    {
        // BcCc off: the publisher only, no warning, nothing copied.
        TBkAddFm w(d.db(), d.state, d.clock);
        w.show();
        w.Edit3->setText(QStringLiteral("9787302123456"));
        pressEnter(w.Edit3);
        // Edit10 receives the publisher's ISBN prefix and ComboBox3 the publisher's name.
        EXPECT_EQ(w.Edit10->text(), QStringLiteral("7-302"));
        EXPECT_EQ(w.ComboBox3->currentText(), QStringLiteral("清华大学出版社"));
        EXPECT_TRUE(prompt.messages.isEmpty());
        EXPECT_TRUE(w.Edit2->toPlainText().isEmpty());
    }
    // BcCc turns on the duplicate warning; a fresh window is built after each setting change.
    d.state.BcCc = QStringLiteral("1");
    {
        // Warned, but the setting to copy is off.
        TBkAddFm w(d.db(), d.state, d.clock);
        w.show();
        w.Edit3->setText(QStringLiteral("9787302123456"));
        pressEnter(w.Edit3);
        EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("提示:数据库中已经有该条码!")});
        EXPECT_TRUE(w.Edit2->toPlainText().isEmpty());
    }
    // This second switch makes the window copy the stored book's fields into the form as well as
    // warn.
    d.state.添加图书时条码重复自动显示数据 = true;
    prompt.messages.clear();
    TBkAddFm w(d.db(), d.state, d.clock);
    w.show();
    // A leading blank still finds the stored book, while the box keeps the text as typed.
    w.Edit3->setText(QStringLiteral(" 9787302123456"));
    pressEnter(w.Edit3);
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("提示:数据库中已经有该条码!")});
    // The copied fields include the stored number B01, zch 4 in Edit18 and the price 9.5.
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("B01"));
    EXPECT_EQ(w.Edit2->toPlainText(), QStringLiteral("旧书"));
    EXPECT_EQ(w.Edit8->text(), QStringLiteral("鲁迅"));
    EXPECT_EQ(w.Edit18->text(), QStringLiteral("4"));
    EXPECT_EQ(w.Edit7->text(), QStringLiteral("9.5"));
    EXPECT_EQ(w.Edit3->text(), QStringLiteral(" 9787302123456"));
    // The copied number is the old book's: saving it unchanged is refused.
    prompt.messages.clear();
    w.Button1->click();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("保存失败, 因为数据库中已经有这个编号了 (B01)")});
    // The refused save adds no row; only the seeded book remains.
    EXPECT_EQ(d.count("select count(*) from 图书"), 1);
}

TEST(BookEntryWindow, IsbnConversionsOnlyWhenTheWorkstationAsks)
{
    Desk d;
    d.db().execute(QStringLiteral("insert into 出版社名(出版社名, isbn) values ('中国法制出版社', '7-5102')"));
    // The same steps run with conversion off ("0") and on ("1"); on picks each expected value.
    for (const char* setting : {"0", "1"}) {
        d.state.isbnZhuanHuan = QString::fromLatin1(setting);
        const bool on = d.state.isbnZhuanHuan == QLatin1String("1");
        TBkAddFm w(d.db(), d.state, d.clock);
        w.show();
        w.Edit3->clear();
        w.Edit3->setFocus();
        // Typing key by key triggers the box's text-change handling for each character; with
        // conversion on, the complete 13-digit code becomes the 10-digit ISBN "751028046x" in
        // Edit10, with a check character computed under the 10-digit rule.
        QTest::keyClicks(w.Edit3, QStringLiteral("9787510280467"));
        EXPECT_EQ(w.Edit10->text(), on ? QStringLiteral("751028046x") : QString()) << setting;
        // Enter finds the publisher; the conversion has the last word in the ISBN box.
        pressEnter(w.Edit3);
        EXPECT_EQ(w.ComboBox3->currentText(), QStringLiteral("中国法制出版社"));
        // With conversion off, the box shows the prefix 7-5102 written by the publisher lookup.
        EXPECT_EQ(w.Edit10->text(), on ? QStringLiteral("751028046x") : QStringLiteral("7-5102")) << setting;
        w.Edit3->setFocus();
        // A wrong check digit leaves the ISBN box alone.
        QTest::keyClick(w.Edit3, Qt::Key_Backspace);
        w.Edit10->setText(QStringLiteral("kept"));
        QTest::keyClicks(w.Edit3, QStringLiteral("1"));
        EXPECT_EQ(w.Edit10->text(), QStringLiteral("kept"));
        w.Edit10->setText(QStringLiteral("7-5101-0046-1"));
        pressEnter(w.Edit10);
        // In the other direction, Enter in Edit10 turns a 10-digit ISBN into the 13-digit form
        // 9787510100468 in Edit3 when conversion is on; when it is off, Edit3 keeps its previous
        // text.
        EXPECT_EQ(w.Edit3->text(), on ? QStringLiteral("9787510100468") : QStringLiteral("9787510280461")) << setting;
    }
}

TEST(BookEntryWindow, SavingClearsOnlyWhenEverythingWasStored)
{
    Desk d;
    // B02 is stored first so the duplicate case below has a number to collide with.
    d.addBook(QStringLiteral("B02"), QStringLiteral("旧书"));
    d.db().execute(QStringLiteral("insert into a2(名称) values ('甲')"));
    ScriptedPrompt prompt;
    TBkAddFm w(d.db(), d.state, d.clock);
    // The spy counts booksAdded signals: it stays at 0 after refused saves and reaches 1 after the
    // stored one.
    QSignalSpy added(&w, &TBkAddFm::booksAdded);
    // ComboBox11 is filled from the a2 table, which holds one row here.
    EXPECT_EQ(w.ComboBox11->count(), 1);

    // Blanks in a bold box: refused, nothing stored, nothing cleared.
    fill(w, QStringLiteral("B01"), QStringLiteral("   "));
    w.Button1->click();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("字体加重的项目必须填写完整!")});
    // Nothing is cleared after the refusal; the barcode is still the one fill() typed.
    EXPECT_EQ(w.Edit3->text(), QStringLiteral("9787302123456"));

    // A duplicate number: said, the boxes kept as typed.
    prompt.messages.clear();
    fill(w, QStringLiteral("B02"), QStringLiteral("新书"));
    w.Button1->click();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("保存失败, 因为数据库中已经有这个编号了 (B02)")});
    EXPECT_EQ(w.Edit2->toPlainText(), QStringLiteral("新书"));
    EXPECT_EQ(added.count(), 0);

    // Stored: said, then cleared; the number stays for the operator to change.
    prompt.messages.clear();
    w.Edit1->setText(QStringLiteral("B01"));
    w.Button1->click();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("保存完毕,请继续录入下一条!")});
    // B01 is stored next to the seeded B02.
    EXPECT_EQ(storedNumbers(d), (QStringList{"B01", "B02"}));
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("B01"));
    EXPECT_EQ(w.Edit3->text(), QStringLiteral("n"));
    EXPECT_TRUE(w.Edit2->toPlainText().isEmpty());
    // The a2 and a3 boxes lose their lists with clearing.
    EXPECT_EQ(w.ComboBox11->count(), 0);
    // ComboBox9 keeps its items after clearing.
    EXPECT_GT(w.ComboBox9->count(), 0);

    // Without 保存后清空数据 the boxes stay after a save.
    prompt.messages.clear();
    // With CheckBox1 off, the saved values stay in the form for the next entry.
    w.CheckBox1->setChecked(false);
    fill(w, QStringLiteral("B03"), QStringLiteral("第三本"));
    w.Button1->click();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("保存完毕,请继续录入下一条!")});
    EXPECT_EQ(w.Edit2->toPlainText(), QStringLiteral("第三本"));
}

TEST(BookEntryWindow, AutomaticNumbersAdvanceOnlyAfterAStoredRecord)
{
    Desk d;
    ScriptedPrompt prompt;
    TBkAddFm w(d.db(), d.state, d.clock);
    // CheckBox2 turns on automatic numbering: Edit14 takes the prefix, Edit15 the start value, and
    // Button3 writes the first number into Edit1.
    w.CheckBox2->setChecked(true);
    w.Edit14->setText(QStringLiteral("A"));
    w.Edit15->setText(QStringLiteral("1.5"));
    w.Button3->click();
    // "1.5" is refused as not a whole number, and Edit1 is left untouched.
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("起始值必须是整数!")});
    EXPECT_TRUE(w.Edit1->text().isEmpty());
    // The leading zeros are kept: "0009" gives "A0009". Each stored record adds one at the same
    // width, so two saves reach A0011.
    w.Edit15->setText(QStringLiteral("0009"));
    w.Button3->click();
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("A0009"));
    for (int i = 0; i < 2; ++i) {
        // Each pass saves the number currently in Edit1; after a stored save the window writes the
        // next number there.
        fill(w, w.Edit1->text());
        w.Button1->click();
    }
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("A0011"));
    // A refused save leaves the number where it was.
    d.addBook(QStringLiteral("A0011"), QStringLiteral("先到"));
    fill(w, w.Edit1->text());
    w.Button1->click();
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("A0011"));
    // The loop stored the first two numbers; the third is the book added directly.
    EXPECT_EQ(storedNumbers(d), (QStringList{"A0009", "A0010", "A0011"}));
}

TEST(BookEntryWindow, SeveralCopiesWithTheirOwnLabels)
{
    Desk d;
    ScriptedPrompt prompt;
    TBkAddFm w(d.db(), d.state, d.clock);
    fill(w, QStringLiteral("B01"));
    w.Edit5->setText(QStringLiteral("I247.5"));
    w.CheckBox4->setChecked(true);
    w.CheckBox3->setChecked(true);
    // Edit20's separator "-" goes between the number and the copy index.
    w.Edit20->setText(QStringLiteral("-"));

    // A copy count that is no whole number is said at its box.
    for (const char* bad : {"", "0", "999999"}) {
        prompt.messages.clear();
        w.Edit19->setText(QString::fromLatin1(bad));
        w.show();
        w.Button1->click();
        EXPECT_EQ(prompt.messages.size(), 1) << bad;
        EXPECT_EQ(w.focusWidget(), w.Edit19) << bad;
    }
    // Only the last case's message is left after the clearing; all three use this wording.
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("录入数量必须是 1 到 999 之间的整数!")});
    EXPECT_EQ(d.count("select count(*) from 图书"), 0);

    prompt.messages.clear();
    w.Edit19->setText(QStringLiteral("3"));
    w.Button1->click();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("保存完毕,请继续录入下一条!")});
    // Each copy is numbered as number, separator and index: B01 + "-" + 1..3.
    EXPECT_EQ(storedNumbers(d), (QStringList{"B01-1", "B01-2", "B01-3"}));

    // One label per copy, each with the copy's own number and call number.
    const PreparedReport& labels = w.lastLabels();
    ASSERT_EQ(labels.pageCount(), 3);
    for (int k = 0; k < 3; ++k) {
        const QStringList texts = test::pageTexts(labels.pages.at(k));
        // The call numbers count from 1 because no book of class I247.5 was stored before this
        // save.
        EXPECT_EQ(texts, (QStringList{"书名", "图书管理", "编号:", QStringLiteral("B01-%1").arg(k + 1), "索书号:",
                                      QStringLiteral("I247.5/%1").arg(k + 1), "分类号:", "I247.5"}));
    }
    // The three labels share a single preview window.
    EXPECT_EQ(w.findChildren<ReportPreview*>().size(), 1);

    // The bar code prints in Code 39 and reads back as the barcode.
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("label.png"));
    // The first page is rendered to an image and saved so an external bar code reader can decode
    // it.
    ASSERT_TRUE(reportPageImage(labels.pages.first(), 600).save(png));
    // The reader prints the symbology and the payload; the payload is the barcode fill() typed,
    // not the book number.
    EXPECT_EQ(test::runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}).trimmed(),
              QStringLiteral("CODE-39:9787302123456"));
}

TEST(BookEntryWindow, TheDocumentBoxAsksForAFile)
{
    Desk d;
    ScriptedPrompt prompt;
    TBkAddFm w(d.db(), d.state, d.clock);
    w.show();
    // The queued text is what the file prompt returns for the first click.
    prompt.texts.enqueue(QStringLiteral("/srv/文档/说明.pdf"));
    QTest::mouseClick(w.Edit12, Qt::LeftButton);
    // The wait lets pending events run, so the file request started by the click finishes before
    // the box is read.
    QTest::qWait(10);
    EXPECT_EQ(w.Edit12->text(), QStringLiteral("/srv/文档/说明.pdf"));
    // Cancelled: the box keeps its text.
    QTest::mouseClick(w.Edit12, Qt::LeftButton);
    QTest::qWait(10);
    EXPECT_EQ(w.Edit12->text(), QStringLiteral("/srv/文档/说明.pdf"));
}
