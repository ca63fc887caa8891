/*
 * Drives the reader windows (registration, the searchable list, state change, top-up, income
 * count, charges and the editor) against a fresh desk database, with a scripted prompt standing in
 * for the dialogs. Each test builds a Desk, seeds readers through it or through plain SQL, opens a
 * window with the desk's database, login state, clock and window registry, then pokes its widgets
 * and checks both the prompt's messages and the tables. Windows that the list opens are found
 * through the registry. Printing and export are checked end to end: PDFs are read back with
 * pdftotext, card pages are scanned with zbarimg, and spreadsheets are reopened with
 * WorkbookReader.
 */
#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "readers/ChangeRdStateUt.h"
#include "readers/RdAddUt.h"
#include "readers/RdChongZhiUt.h"
#include "readers/RdEditUt.h"
#include "readers/RdSearchUt.h"
#include "readers/ReaderFields.h"
#include "readers/Readers.h"
#include "readers/ShouRuCountUt.h"
#include "report/PreparedReport.h"
#include "report/ReportData.h"
#include "report/ReportOutput.h"
#include "report/ReportRenderer.h"
#include "report/ReportTemplate.h"
#include "support/ScriptedPrompt.h"
#include "support/PdfText.h"
#include "readers/ReaderDesk.h"
#include "spreadsheet/ExcelExport.h"
#include "spreadsheet/WorkbookReader.h"
#include "support/TestDb.h"
#include "widgets/DataGrid.h"
#include "widgets/DataGridFilterPopup.h"
#include "widgets/ModelRoles.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::ScriptedPrompt;
using shelvar::test::TestDb;

namespace {

using Desk = test::ReaderDesk;

// Collects each grid row's 读者编号 in display order, so a test can compare the whole listing in one
// expectation.
QStringList listed(DataGrid* grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->value(r, QStringLiteral("读者编号")).toString();
    return out;
}

} // namespace

TEST(ReaderWindows, RegistrationSavesClearsAndRefusesDuplicates)
{
    Desk d;
    // A nonzero opening fee is what makes a save also write one 收入 row, checked below.
    d.state.开户费 = Money::fromUnits(50000);
    ScriptedPrompt prompt;
    TRdAddFm w(d.db(), d.state, d.clock);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("读者添加"));
    EXPECT_FALSE(w.fields->ComboBox5->isVisibleTo(&w)); // 班级 hidden without 显示班级
    EXPECT_TRUE(w.CheckBox1->isChecked());
    EXPECT_EQ(w.fields->ComboBox2->currentText(), QStringLiteral("普通"));
    w.fields->Edit2->setText(QStringLiteral("张三"));
    // Edit6 is filled from the name as it is typed, before anything is saved.
    EXPECT_EQ(w.fields->Edit6->text(), QStringLiteral("ZS"));
    w.fields->Edit1->setText(QStringLiteral("R1"));
    w.fields->setPhoto(QByteArray("BMfake"));
    w.Button1->click();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("保存完毕")});
    EXPECT_EQ(d.count("select count(*) from 读者库"), 1);
    EXPECT_EQ(d.count("select count(*) from 收入"), 1);
    // The form is ready for the next reader, without the last one's photograph.
    EXPECT_TRUE(w.fields->Edit1->text().isEmpty());
    EXPECT_TRUE(w.fields->photo().isEmpty());

    // Saving a second reader under an existing number must fail in the database. Neither table
    // grows, so the fee row is not written when the reader row is refused.
    w.fields->Edit1->setText(QStringLiteral("R1"));
    w.fields->Edit2->setText(QStringLiteral("李四"));
    w.Button1->click();
    ASSERT_EQ(prompt.messages.size(), 2);
    EXPECT_NE(prompt.messages[1], QStringLiteral("保存完毕")); // the database's own message
    EXPECT_EQ(w.fields->Edit2->text(), QStringLiteral("李四"));  // the entry stays
    EXPECT_EQ(d.count("select count(*) from 读者库"), 1);
    EXPECT_EQ(d.count("select count(*) from 收入"), 1);
}

TEST(ReaderWindows, ListSearchesDeletesAndGatesByPermission)
{
    Desk d;
    d.addReader(QStringLiteral("R1"), QStringLiteral("张三"), QStringLiteral("C1"));
    d.addReader(QStringLiteral("R2"), QStringLiteral("李张"), QStringLiteral("C2"));
    d.addReader(QStringLiteral("R3"), QStringLiteral("王五"), QStringLiteral("C3"));
    ScriptedPrompt prompt;
    {
        // A copy with the delete, edit and add rights cleared. Top-up is gated by none of them and
        // stays enabled.
        LoginState limited = d.state;
        limited.qxdel = limited.qxrdxg = limited.qxadddata = false;
        TRdSearchFm w(d.db(), limited, d.clock, d.registry);
        EXPECT_FALSE(w.deleteButton->isEnabled());
        EXPECT_FALSE(w.editButton->isEnabled());
        EXPECT_FALSE(w.addButton->isEnabled());
        EXPECT_TRUE(w.topUpButton->isEnabled());
    }
    TRdSearchFm w(d.db(), d.state, d.clock, d.registry);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("读者管理"));
    EXPECT_EQ(listed(w.grid), (QStringList{"R1", "R2", "R3"}));
    // The number column's summary is the row count.
    EXPECT_EQ(w.grid->summaryText(QStringLiteral("读者编号")), QStringLiteral("3"));
    EXPECT_EQ(w.DateTimePicker1->date(), QDate(2026, 2, 12));
    EXPECT_EQ(w.DateTimePicker2->date(), QDate(2026, 3, 15));
    EXPECT_FALSE(w.DateTimePicker1->isEnabled());

    w.ComboBox1->setCurrentText(QStringLiteral("读者姓名"));
    // The search text is trimmed before use. Both the name with 张 first and the name with 张 second
    // match, so a name search matches anywhere in the name, not only at its start.
    w.Edit1->setText(QStringLiteral("  张 "));
    w.Button1->click();
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("张"));
    EXPECT_EQ(listed(w.grid), (QStringList{"R1", "R2"}));

    w.ComboBox1->setCurrentText(QStringLiteral("读者卡号"));
    w.RadioButton1->setChecked(true);
    w.Edit1->setText(QStringLiteral("C3"));
    // Return in the search box runs the same search as the button, and a card search then empties
    // the box.
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    EXPECT_EQ(listed(w.grid), QStringList{QStringLiteral("R3")});
    EXPECT_TRUE(w.Edit1->text().isEmpty()); // ready for the next card

    // An unknown search field is reported by name, and no query is run.
    w.ComboBox1->setCurrentText(QStringLiteral("nonsense"));
    w.Edit1->setText(QStringLiteral("x"));
    w.searchButton->trigger();
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("nonsense")));
    EXPECT_EQ(listed(w.grid), QStringList{QStringLiteral("R3")}); // the list is left as it was

    w.showAllButton->trigger();
    // Making the second reader current is what the delete acts on.
    ASSERT_TRUE(w.grid->locate(QStringLiteral("读者编号"), QStringLiteral("R2")));
    // The first answer declines the confirmation and leaves three rows. The second accepts and
    // removes the reader from both the table and the grid.
    prompt.answers << false << true;
    w.deleteButton->trigger();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("您是否要删除\" 李张\""));
    EXPECT_EQ(d.count("select count(*) from 读者库"), 3);
    w.deleteButton->trigger();
    EXPECT_EQ(d.count("select count(*) from 读者库"), 2);
    EXPECT_EQ(listed(w.grid), (QStringList{"R1", "R3"}));
}

TEST(ReaderWindows, StateChangeAndTopUpFromTheList)
{
    Desk d;
    d.addReader(QStringLiteral("R1"), QStringLiteral("张三"), QString());
    ScriptedPrompt prompt;
    TRdSearchFm list(d.db(), d.state, d.clock, d.registry);
    // The state button opens TChangeRdStateFm for the current reader through the registry, so the
    // test fetches it from there.
    list.stateButton->trigger();
    auto* state = d.registry.find<TChangeRdStateFm>();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->Edit1->text(), QStringLiteral("R1"));
    EXPECT_EQ(state->ComboBox1->currentText(), QStringLiteral("正常"));
    state->ComboBox1->setCurrentText(QStringLiteral("停用"));
    state->Memo1->setPlainText(QStringLiteral("丢卡"));
    state->Button1->click();
    EXPECT_EQ(d.db().scalar(QStringLiteral("select 状态 from 读者库")).toString(), QStringLiteral("停用"));
    EXPECT_EQ(d.db().scalar(QStringLiteral("select 说明 from 管理员日志")).toString(),
              QStringLiteral("读者编号:R1,姓名:张三,状态改为:[停用],丢卡"));
    // The list's current row shows the new state without a fresh search.
    EXPECT_EQ(list.grid->value(QStringLiteral("状态")).toString(), QStringLiteral("停用"));
    // The test deletes the state window itself before it opens the top-up window.
    delete state;

    list.topUpButton->trigger();
    auto* topUp = d.registry.find<TRdChongZhiFm>();
    ASSERT_NE(topUp, nullptr);
    EXPECT_EQ(topUp->readerName->text(), QStringLiteral("张三"));
    // The amount starts at 0, and saving 0 is refused with its own message.
    EXPECT_EQ(topUp->Edit1->text(), QStringLiteral("0"));
    topUp->Button1->click();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("不能充0元!"));
    topUp->Edit1->setText(QStringLiteral("30"));
    // Return in the amount box saves just as 确定 does, and the list's balance cell is updated in
    // place.
    QTest::keyClick(topUp->Edit1, Qt::Key_Return);
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("充值成功!"));
    EXPECT_EQ(list.grid->value(QStringLiteral("卡内金额")).toString(), QStringLiteral("30"));

    // A reader number that is not found: refused, and 确定 tops up nobody.
    TRdChongZhiFm other(d.db(), d.state, d.clock, QStringLiteral("R9"));
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("没有找到对应的记录!"));
    other.Edit1->setText(QStringLiteral("5"));
    other.Button1->click();
    // One 收入 row still stands after 确定, so the window for the missing reader wrote nothing.
    EXPECT_EQ(d.db().scalar(QStringLiteral("select count(*) from 收入")).toInt(), 1);
}

TEST(ReaderWindows, ReaderCardsCarryAScannableNumber)
{
    Desk d;
    // The card back text comes from 系统设置, so it is set before the cards are built.
    d.db().execute(QStringLiteral("update 系统设置 set 借阅证背面文字 = ?"), {QStringLiteral("遗失请交还图书馆")});
    d.addReader(QStringLiteral("R2026001"), QStringLiteral("张三"), QString());
    d.addReader(QStringLiteral("R2026002"), QStringLiteral("李四"), QString());
    TRdSearchFm w(d.db(), d.state, d.clock, d.registry);
    const PreparedReport cards = w.readerCards();
    ASSERT_EQ(cards.pageCount(), 2); // fronts, then backs

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cards.pdf"));
    ASSERT_TRUE(exportReportPdf(cards, pdf));
    const QString out = test::pdfText(pdf);
    // An empty result means pdftotext could not run, not that the cards are blank.
    ASSERT_FALSE(out.isEmpty()) << "pdftotext is installed by scripts/install-deps.sh";
    for (const char* piece : {"实验中学图书馆", "姓名:张三", "姓名:李四", "普通", "遗失请交还图书馆"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(piece))) << piece << "\n" << qPrintable(out);

    const QString png = dir.filePath(QStringLiteral("front.png"));
    // Only the first page, the fronts, is rendered at 300 dpi for the scanner. Both numbers being
    // found there shows that one page holds every reader's front.
    ASSERT_TRUE(reportPageImage(cards.pages.first(), 300).save(png));
    QProcess scan;
    scan.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), png});
    // waitForFinished also returns false when zbarimg cannot be started at all, hence the hint
    // about installing it.
    ASSERT_TRUE(scan.waitForFinished(60000)) << "zbarimg is installed by scripts/install-deps.sh";
    const QString codes = QString::fromUtf8(scan.readAllStandardOutput());
    EXPECT_TRUE(codes.contains(QStringLiteral("CODE-128:R2026001"))) << qPrintable(codes);
    EXPECT_TRUE(codes.contains(QStringLiteral("CODE-128:R2026002"))) << qPrintable(codes);
}

TEST(ReaderWindows, IncomeStatisticsAndCharges)
{
    Desk d;
    // Three top-ups: one on the day before the end day, one at 9:00 on the end day, and one at
    // midnight starting the end day.
    for (const auto& [when, amount] : {std::pair{QDateTime(QDate(2024, 3, 30), QTime(14, 0)), 500000},
                                       std::pair{QDateTime(QDate(2024, 3, 31), QTime(9, 0)), 70000},
                                       std::pair{QDateTime(QDate(2024, 3, 31), QTime(0, 0)), 25000}})
        d.db().execute(QStringLiteral("insert into 收入(项目, 时间, 金额) values (?, ?, ?)"),
                       {QStringLiteral("充值"), when, QVariant::fromValue(Money::fromUnits(amount))});
    TShouRuCountFm w(d.db(), d.clock);
    // With the starting range every row is listed.
    EXPECT_EQ(w.grid->rowCount(), 3);
    EXPECT_EQ(w.DateTimePicker1->date(), QDate(2000, 1, 1));
    EXPECT_EQ(w.DateTimePicker2->date(), QDate(2026, 3, 15));
    w.DateTimePicker1->setDate(QDate(2024, 3, 1));
    w.DateTimePicker2->setDate(QDate(2024, 3, 31));
    w.Button1->click();
    EXPECT_EQ(w.grid->rowCount(), 2);
    // 52.5 is (500000 + 25000) units at 10000 units a unit. The 9:00 row falls outside and the
    // midnight row counts, so the end date bounds the range at the start of that day.
    EXPECT_EQ(w.grid->summaryText(QStringLiteral("金额")), QStringLiteral("52.5"));

    TShouFeiFm charge(d.db(), d.state, d.clock);
    EXPECT_EQ(charge.ComboBox1->currentText(), QStringLiteral("租金"));
    charge.Edit1->setText(QString());
    // An empty amount is saved as a 0 charge rather than refused.
    charge.Button1->click();
    EXPECT_EQ(d.db().scalar(QStringLiteral("select count(*) from 收入 where 项目 = ? and 金额 = 0"), {QStringLiteral("租金")}).toInt(), 1);
}

TEST(ReaderWindows, EditorStoresChangesWithFreshInitials)
{
    Desk d;
    d.addReader(QStringLiteral("R1"), QStringLiteral("张三"), QString());
    d.addReader(QStringLiteral("R2"), QStringLiteral("李四"), QString());
    ScriptedPrompt prompt;
    {
        // The scope destroys the editor before the database is read back.
        TRdEditFm w(d.db(), d.state, d.registry, QStringLiteral("R1"));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("读者编辑"));
        EXPECT_EQ(w.fields->Edit2->text(), QStringLiteral("张三"));
        // The window is shown so that isVisible can tell staying open from closing.
        w.show();
        // Moving the reader onto another reader's number gives one message and keeps the window
        // open. The successful save after it adds no message and hides the window.
        w.fields->Edit1->setText(QStringLiteral("R2")); // taken by another reader
        w.Button1->click();
        ASSERT_EQ(prompt.messages.size(), 1);
        EXPECT_TRUE(w.isVisible()); // stays open for correction
        w.fields->Edit1->setText(QStringLiteral("R1"));
        w.fields->Edit2->setText(QStringLiteral("王五"));
        // A phone number with quotes must come back verbatim, so the value is bound, not spliced
        // into the SQL.
        w.fields->Edit4->setText(QStringLiteral("010-'1'"));
        w.Button1->click();
        EXPECT_EQ(prompt.messages.size(), 1);
        EXPECT_FALSE(w.isVisible());
    }
    // The py column is read back with the new name, to check it after the rename.
    const auto row = d.db().first(QStringLiteral("select 读者姓名, py, 联系电话 from 读者库 where 读者编号 = ?"), {QStringLiteral("R1")});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(0).toString(), QStringLiteral("王五"));
    EXPECT_EQ(row->value(1).toString(), QStringLiteral("WW"));
    EXPECT_EQ(row->value(2).toString(), QStringLiteral("010-'1'"));
}

TEST(ReaderWindows, EditorKeepsEmptyDatesEmpty)
{
    Desk d;
    // R1 is inserted with no 有效期 or 登记日期 at all, unlike readers added through the desk.
    d.db().execute(QStringLiteral("insert into 读者库(读者编号, 读者姓名, 类别) values (?, ?, ?)"),
                   {QStringLiteral("R1"), QStringLiteral("张三"), QStringLiteral("普通")});
    d.addReader(QStringLiteral("R2"), QStringLiteral("李四"), QString());
    d.db().execute(QStringLiteral("update 读者库 set 有效期 = ? where 读者编号 = ?"), {QDate(2030, 6, 1), QStringLiteral("R2")});
    for (const char* reader : {"R1", "R2"}) {
        TRdEditFm w(d.db(), d.state, d.registry, QString::fromLatin1(reader));
        // Saving without touching any field must not turn a null date into the date widget's
        // default.
        w.Button1->click();
    }
    const auto r1 = d.db().first(QStringLiteral("select 有效期, 登记日期 from 读者库 where 读者编号 = ?"), {QStringLiteral("R1")});
    EXPECT_TRUE(r1->value(0).isNull());
    EXPECT_TRUE(r1->value(1).isNull());
    const auto r2 = d.db().first(QStringLiteral("select 有效期, 登记日期 from 读者库 where 读者编号 = ?"), {QStringLiteral("R2")});
    EXPECT_EQ(Db::toDate(r2->value(0)), QDate(2030, 6, 1));
    // R2's registration time, 10:00 on the test day, comes through the save unchanged.
    EXPECT_EQ(Db::toDateTime(r2->value(1)), QDateTime(test::testNow().date(), QTime(10, 0)));
}

TEST(ReaderWindows, ClassAndFacultyFollowTheSettings)
{
    Desk d;
    d.addReader(QStringLiteral("R1"), QStringLiteral("张三"), QString());
    for (bool shown : {false, true}) {
        LoginState s = d.state;
        // Both settings are switched together, first off and then on.
        s.显示班级 = s.显示院系 = shown;
        TRdSearchFm list(d.db(), s, d.clock, d.registry);
        const DataGridModel* m = list.grid->model();
        for (const char* field : {"班级", "院系"}) {
            int column = -1;
            // Columns are found by their field-name role rather than by header text. Both columns
            // exist either way, and only their hidden state follows the settings.
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->headerData(c, Qt::Horizontal, FieldNameRole).toString() == QString::fromUtf8(field))
                    column = c;
            ASSERT_GE(column, 0) << field;
            EXPECT_EQ(list.grid->view()->isColumnHidden(column), !shown) << field;
        }
        TRdAddFm add(d.db(), s, d.clock);
        EXPECT_EQ(add.fields->ComboBox5->isVisibleTo(&add), shown);
        EXPECT_EQ(add.fields->ComboBox6->isVisibleTo(&add), shown);
    }
}

TEST(ReaderWindows, ListReportPrintsTheListedReaders)
{
    Desk d;
    d.addReader(QStringLiteral("R1"), QStringLiteral("张三"), QString());
    d.addReader(QStringLiteral("R2"), QStringLiteral("李四"), QString());
    TRdSearchFm w(d.db(), d.state, d.clock, d.registry);
    w.ComboBox1->setCurrentText(QStringLiteral("读者姓名"));
    w.Edit1->setText(QStringLiteral("李"));
    // searchClick runs the search directly, leaving only the matching reader in the grid.
    w.searchClick();
    // The report reads the grid's model, so it prints exactly the rows the list currently shows.
    const ModelDataSource rows(w.grid->model());
    ReportRenderer renderer(ReportTemplate::load(QStringLiteral(":/readers/readerlist.json")));
    renderer.setPrintedAt(test::testNow());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    ASSERT_TRUE(exportReportPdf(renderer.render(&rows), pdf));
    const QString out = test::pdfText(pdf, true);
    ASSERT_FALSE(out.isEmpty()) << "pdftotext is installed by scripts/install-deps.sh";
    for (const char* piece : {"编号", "姓名", "单位部门", "借阅次数", "未还数量", "R2", "李四"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(piece))) << piece << "\n" << qPrintable(out);
    EXPECT_FALSE(out.contains(QStringLiteral("张三")));
}

// The reader list holds no photograph: the list does not select it, the
// photograph button reads the current reader's own, and the export keeps its
// pic column where it always stood, read reader by reader.
TEST(ReaderWindows, ListKeepsNoPhotographsAndExportKeepsThePicColumn)
{
    Desk d;
    // Each reader gets a 300 KiB photograph.
    const QByteArray photo(300 * 1024, 'p');
    for (int i = 0; i < 3; ++i) {
        d.addReader(QStringLiteral("R%1").arg(i), QStringLiteral("读者%1").arg(i), QStringLiteral("C%1").arg(i));
        d.db().execute(QStringLiteral("update 读者库 set pic = ? where 读者编号 = ?"), {photo, QStringLiteral("R%1").arg(i)});
    }
    TRdSearchFm w(d.db(), d.state, d.clock, d.registry);
    ASSERT_EQ(w.grid->rowCount(), 3);
    EXPECT_EQ(w.grid->model()->columnOf(QStringLiteral("pic")), -1);
    // No cell of any listed row holds bytes, so the photographs are not carried by the model.
    for (const QVariantList& row : w.grid->model()->readAll()) {
        for (const QVariant& v : row)
            EXPECT_NE(v.typeId(), QMetaType::QByteArray);
    }
    EXPECT_EQ(ReaderSearch(d.db()).photo(QStringLiteral("R1")), photo);

    QTemporaryDir dir;
    QString error;
    const QString path = dir.filePath(QStringLiteral("readers.xlsx"));
    int lookups = 0;
    // The progress callback always returns true, which lets the export run to the end. The export
    // returns the number of reader rows written.
    EXPECT_EQ(writeGridToXlsx(*w.grid->model(), path, w.exportLookups(), [&](qint64, qint64) { return ++lookups > 0; },
                              &error),
              3)
        << error.toStdString();
    // The columns of "select * from 读者库", in the table's order.
    QStringList expected = d.db().columns(QStringLiteral("读者库"));
    auto reader = WorkbookReader::open(path, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    SheetData sheet;
    ASSERT_TRUE(reader->readSheet(0, &sheet, &error));
    QStringList header;
    for (const QVariant& v : sheet.row(0))
        header << v.toString();
    // Both header lists are lowercased, so column names are compared without regard to case.
    for (QString& name : expected)
        name = name.toLower();
    for (QString& name : header)
        name = name.toLower();
    EXPECT_EQ(header, expected);
    // One header row and the three readers.
    EXPECT_EQ(sheet.rowCount(), 4);
}
