// The four Excel import windows driven as an operator would: choose a
// workbook, check list A against list B, number the rows, import, read
// what failed.
#include "importui/InExcelUt.h"
#include "spreadsheet/XlsxWriter.h"
#include "support/Desk.h"
#include "support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::Desk;
using shelvar::test::ScriptedPrompt;

namespace {

// Splits the result memo into its lines and drops empty ones, so a trailing newline or a blank
// separator does not count toward the line counts the tests check.
QStringList memoLines(const TInExcelFm& w) { return w.Memo1->toPlainText().split(u'\n', Qt::SkipEmptyParts); }

// A workbook with the window's list B as header row and the given rows.
QString writeSheet(const QTemporaryDir& dir, const QString& name, const QStringList& header,
                   const QList<QVariantList>& rows)
{
    const QString path = dir.filePath(name);
    QString error;
    // A failed write is only recorded here; the path is still returned, so the test goes on and
    // fails later when the window tries to read the file.
    EXPECT_TRUE(writeXlsx(path, header, rows, &error)) << error.toStdString();
    return path;
}

// Chooses path with 选择Excel and imports it.
void chooseAndImport(TInExcelFm& w, ScriptedPrompt& prompt, const QString& path)
{
    // The queued text is the scripted prompt's answer to the file dialog that Button3Click opens;
    // with nothing queued the dialog counts as cancelled, as the first test shows.
    prompt.texts.enqueue(path);
    w.Button3Click();
    // An ASSERT in a void helper returns from this helper only, not from the test; the joined
    // prompt messages show why the workbook was not accepted.
    ASSERT_TRUE(w.Button6->isEnabled()) << prompt.messages.join(u'|').toStdString();
    w.Button6Click();
}

} // namespace

TEST(ExcelImportWindow, OpensWithListBAndNothingToImport)
{
    Desk d;
    TInExcelDataFm w(d.db(), d.state, d.clock);
    EXPECT_EQ(w.objectName(), QStringLiteral("TInExcelDataFm"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Excel导入"));
    // List B of the book window holds 31 headings, indices 0 to 30; the first and last are checked
    // next.
    EXPECT_EQ(w.ListBox2->count(), 31);
    EXPECT_EQ(w.ListBox2->item(0)->text(), QStringLiteral("编号"));
    EXPECT_EQ(w.ListBox2->item(30)->text(), QStringLiteral("绝对地址"));
    // Import stays disabled until a workbook has been read.
    EXPECT_FALSE(w.Button6->isEnabled());
    EXPECT_EQ(w.Label14->text(), QStringLiteral("2603140930"));
    EXPECT_EQ(w.CheckBox1->text(), QStringLiteral("系统随机自动编号"));
    // The start-value edit follows CheckBox2: it is disabled while the box is unchecked and
    // enabled once it is checked.
    EXPECT_FALSE(w.Edit2->isEnabled());
    w.CheckBox2->setChecked(true);
    EXPECT_TRUE(w.Edit2->isEnabled());
    // Whitespace only: Button8Click treats this as empty and leaves the start label as it was.
    w.Edit2->setText(QStringLiteral("  "));
    w.Button8Click();
    EXPECT_EQ(w.Label14->text(), QStringLiteral("2603140930")) << "an empty start value changes nothing";

    // Cancelling the file dialog reads nothing.
    ScriptedPrompt prompt;
    // No text is queued, so the prompt answers the file dialog as cancelled, and nothing is read
    // or reported.
    w.Button3Click();
    EXPECT_FALSE(w.Button6->isEnabled());
    EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST(ExcelImportWindow, AHeaderOnlySheetImportsNothingAndSaysDone)
{
    Desk d;
    QTemporaryDir dir;
    const QStringList header = import::ImportTable::of(import::ImportKind::Books).listB;
    // A header row with no data rows, so reading finds 0 rows and 31 columns.
    const QString path = writeSheet(dir, QStringLiteral("header.xlsx"), header, {});
    TInExcelDataFm w(d.db(), d.state, d.clock);
    ScriptedPrompt prompt;
    prompt.texts.enqueue(path);
    w.Button3Click();
    EXPECT_EQ(w.Label1->text(), QStringLiteral("0条数据(行数)"));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("31个项目(列数)"));
    ASSERT_EQ(w.ListBox1->count(), 31);
    // List A is read from the sheet's own header row, which was written from list B, so index 19
    // holds the same heading in both lists.
    EXPECT_EQ(w.ListBox1->item(19)->text(), QStringLiteral("种次号"));
    EXPECT_EQ(w.chosenPath(), path);
    w.Button6Click();
    EXPECT_EQ(memoLines(w), (QStringList{QStringLiteral("成功导入了0行"), QStringLiteral("导入失败了0行")}));
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("完成!")});
    // A finished run disables import again; a later run must choose the file anew, which
    // chooseAndImport does.
    EXPECT_FALSE(w.Button6->isEnabled());
    EXPECT_TRUE(w.Label12->text().startsWith(QStringLiteral("时间:00:00:")));
    // Button5Click clears list A and the memo.
    w.Button5Click();
    EXPECT_EQ(w.ListBox1->count(), 0);
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
}

TEST(ExcelImportWindow, BooksFromAnXlsWorkbookNumberedFromTheStartValueThenListedAsDuplicates)
{
    Desk d;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("books.xls"));
    // The .xls fixture holds three book rows, among them a title with an apostrophe and double
    // quotes and a publisher with an apostrophe.
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/fixtures/books_import.xls"), path));
    TInExcelDataFm w(d.db(), d.state, d.clock);
    ScriptedPrompt prompt;
    w.CheckBox2->setChecked(true);
    // With the start value 1000, the three rows are numbered 1000, 1001 and 1002, which the
    // queries below look up.
    w.Edit2->setText(QStringLiteral("1000"));
    w.Button8Click();
    EXPECT_EQ(w.Label14->text(), QStringLiteral("1000"));
    chooseAndImport(w, prompt, path);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("3条数据(行数)"));
    EXPECT_EQ(memoLines(w), (QStringList{QStringLiteral("成功导入了3行"), QStringLiteral("导入失败了0行")}));
    // Quotes and apostrophes come back unchanged, so cell values are not split or cut by quoting
    // on their way into the database.
    EXPECT_EQ(d.db().scalar(QStringLiteral("select 名称 from 图书 where 编号 = '1001'")).toString(),
              QStringLiteral("O'Neil \"传\""));
    EXPECT_EQ(d.db().scalar(QStringLiteral("select 出版社 from 图书 where 编号 = '1001'")).toString(),
              QStringLiteral("人民'出版社"));
    EXPECT_EQ(d.count("select 数量 from 图书 where 编号 = '1000'"), 3);
    EXPECT_EQ(d.count("select 数量 from 图书 where 编号 = '1001'"), 1) << "abc gives 1";
    // The entry-time cell is stored so that Db::toDate reads it back as a date.
    EXPECT_EQ(Db::toDate(d.db().scalar(QStringLiteral("select 入库时间 from 图书 where 编号 = '1002'"))), QDate(2008, 8, 8));

    // The same numbers again: every row is a duplicate, listed with its cells.
    prompt.messages.clear();
    chooseAndImport(w, prompt, path);
    const QStringList lines = memoLines(w);
    // Three lines, one for each refused row, each starting with its sheet row number and its cells
    // joined by spaces; then the two totals.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("2 9787 三国演义 "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("3 n O'Neil \"传\" "))) << lines[1].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("成功导入了0行"));
    EXPECT_EQ(lines[4], QStringLiteral("导入失败了3行"));
    // ListView1 also holds one item for each refused row: column 0 is the sheet row number, and
    // the columns from 1 on hold the cells, whose headers read 0 to 19 at columns 1 to 20.
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(0), QStringLiteral("2"));
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(1), QStringLiteral("X1"));
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(7), QStringLiteral("25"));
    EXPECT_EQ(w.ListView1->headerItem()->text(1), QStringLiteral("0"));
    EXPECT_EQ(w.ListView1->headerItem()->text(20), QStringLiteral("19"));
    // Edit1 shows the insert statement built for a refused row, with its values in double quotes.
    EXPECT_TRUE(w.Edit1->text().startsWith(QStringLiteral("insert into 图书(编号,条形码,名称,"))) << w.Edit1->text().toStdString();
    EXPECT_TRUE(w.Edit1->text().contains(QStringLiteral("\"1002\",\"5555\",\"红楼梦\""))) << w.Edit1->text().toStdString();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("完成!")});
    // The refused second run leaves the table at the three rows from the first run.
    EXPECT_EQ(d.count("select count(*) from 图书"), 3);
}

TEST(ExcelImportWindow, ReadersStopAtAnEmptyNameAndSaySo)
{
    Desk d;
    QTemporaryDir dir;
    QList<QVariantList> rows;
    for (int r = 2; r <= 6; ++r)
        rows << QVariantList{QVariant(), r == 5 ? QVariant() : QVariant(QStringLiteral("读者%1").arg(r))};
    const QString path =
        writeSheet(dir, QStringLiteral("readers.xlsx"), import::ImportTable::of(import::ImportKind::Readers).listB, rows);
    // The reader window has no ListView1 or Button7 and keeps Edit1 hidden, so its results appear
    // in the memo.
    TInExcelRdFm w(d.db(), d.state, d.clock);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("读者资料Excel导入"));
    EXPECT_EQ(w.CheckBox1->text(), QStringLiteral("自动增加编号"));
    EXPECT_EQ(w.ListView1, nullptr);
    EXPECT_EQ(w.Button7, nullptr);
    EXPECT_FALSE(w.Edit1->isVisibleTo(&w));
    ScriptedPrompt prompt;
    w.CheckBox2->setChecked(true);
    // Numbering from 7 gives the three imported rows the numbers 7, 8 and 9, as counted below.
    w.Edit2->setText(QStringLiteral("7"));
    w.Button8Click();
    chooseAndImport(w, prompt, path);
    const QStringList lines = memoLines(w);
    // The run stops at the empty name in row 5: rows 2 to 4 go in, and the third memo line names
    // row 5 and says two rows, 5 and 6, were not imported.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("成功导入了3行"));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("第5行"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("2行没有导入"))) << lines[2].toStdString();
    EXPECT_EQ(d.count("select count(*) from 读者库 where 读者编号 in ('7', '8', '9')"), 3);
    // Only three readers in all: row 6, after the empty name, was not imported either.
    EXPECT_EQ(d.count("select count(*) from 读者库"), 3);
}

TEST(ExcelImportWindow, LoansAndPeriodicalsHaveTheirOwnControls)
{
    Desk d;
    d.state.qxadmin = true;
    TInExcelJyFm loans(d.db(), d.state, d.clock);
    EXPECT_EQ(loans.objectName(), QStringLiteral("TInExcelJyFm"));
    // The loan window has no numbering checkbox and no start-value label, and its list B holds 24
    // headings.
    EXPECT_EQ(loans.CheckBox1, nullptr);
    EXPECT_EQ(loans.Label14, nullptr);
    EXPECT_EQ(loans.ListBox2->count(), 24);
    EXPECT_EQ(loans.ListBox2->item(1)->text(), QStringLiteral("读者卡号CardId"));
    TInExcelQkFm periodicals(d.db(), d.state, d.clock);
    EXPECT_EQ(periodicals.windowTitle(), QStringLiteral("期刊资料Excel导入"));
    EXPECT_EQ(periodicals.CheckBox1->text(), QStringLiteral("系统自动编号"));
    EXPECT_EQ(periodicals.ListBox2->count(), 31);

    QTemporaryDir dir;
    // A full 24-cell row with only cells 0, 4 and 5 filled; the second row below holds R1 in cell
    // 0 and has no other cells.
    QVariantList loan(24);
    loan[0] = QStringLiteral("R1");
    loan[4] = QStringLiteral("B1");
    loan[5] = QStringLiteral("三国");
    const QString path = writeSheet(dir, QStringLiteral("loans.xlsx"), import::ImportTable::of(import::ImportKind::Loans).listB,
                                    {loan, QVariantList{QStringLiteral("R1")}});
    ScriptedPrompt prompt;
    chooseAndImport(loans, prompt, path);
    // The full row goes in. The short row is skipped rather than failed, and the third memo line
    // counts it.
    EXPECT_EQ(memoLines(loans).value(0), QStringLiteral("成功导入了1行"));
    EXPECT_TRUE(memoLines(loans).value(2).contains(QStringLiteral("跳过了1行")));
    EXPECT_EQ(d.count("select count(*) from 借出记录"), 1);
}

TEST(ExcelImportWindow, AFileThatIsNoWorkbookIsRefusedWithAMessage)
{
    Desk d;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xls"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Tab-separated text under an .xls name: the window goes by the content, not the extension,
    // and refuses the file with a single message.
    f.write("编号\t名称\n1\t书\n");
    f.close();
    TInExcelDataFm w(d.db(), d.state, d.clock);
    ScriptedPrompt prompt;
    prompt.texts.enqueue(path);
    w.Button3Click();
    EXPECT_FALSE(w.Button6->isEnabled());
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("不是Excel工作簿"))) << prompt.messages[0].toStdString();
    // After the refusal, list A stays empty.
    EXPECT_EQ(w.ListBox1->count(), 0);
}

TEST(ExcelImportWindow, CancelStopsBetweenRowsAndKeepsWhatWentIn)
{
    Desk d;
    QTemporaryDir dir;
    QList<QVariantList> rows;
    for (int i = 0; i < 500; ++i)
        rows << QVariantList{QStringLiteral("C%1").arg(i), QString(), QStringLiteral("书%1").arg(i)};
    const QString path =
        writeSheet(dir, QStringLiteral("many.xlsx"), import::ImportTable::of(import::ImportKind::Books).listB, rows);
    TInExcelDataFm w(d.db(), d.state, d.clock);
    ScriptedPrompt prompt;
    prompt.texts.enqueue(path);
    w.Button3Click();
    // Pressed while the rows go in: the run lets events through between rows.
    QTimer::singleShot(0, w.Button9, &QPushButton::click);
    w.Button6Click();
    // lastResult holds the count at the moment of the cancel; the bounds below show the run
    // stopped after the first row and before the last.
    const qint64 imported = w.lastResult().imported;
    EXPECT_TRUE(w.lastResult().cancelled);
    EXPECT_GT(imported, 0);
    EXPECT_LT(imported, 500);
    // Rows imported before the cancel stay in the table.
    EXPECT_EQ(d.count("select count(*) from 图书"), imported);
    EXPECT_TRUE(memoLines(w).last().contains(QStringLiteral("导入已取消,还有%1行没有导入").arg(500 - imported)))
        << memoLines(w).join(u'|').toStdString();
    // After a cancel, Button4 is enabled again and Button9, which was clicked to cancel, is
    // disabled.
    EXPECT_TRUE(w.Button4->isEnabled());
    EXPECT_FALSE(w.Button9->isEnabled());
}
