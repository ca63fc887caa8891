/*
 * Exercises the book list window TBkSearchFm and the windows it opens (entry, combination search,
 * editor, stock correction and recommendations) through their buttons and actions, against
 * BookDesk's three books. Rights in LoginState decide which actions work, and tests copy d.state
 * and turn single rights off. Windows opened from the list are found through d.registry; once
 * closed they are deleted later, so tests flush DeferredDelete events before expecting the
 * registry to be empty. ScriptedPrompt hands out texts and yes/no answers in queue order and
 * records every message.
 */
#include "catalogue/BkAddUt.h"
#include "catalogue/BkEditUt.h"
#include "catalogue/BkSearchAdUt.h"
#include "catalogue/BkSearchUt.h"
#include "catalogue/BkTuiJianUt.h"
#include "catalogue/StockModifyUt.h"
#include "spreadsheet/ExcelExport.h"
#include "spreadsheet/WorkbookReader.h"
#include "support/Desk.h"
#include "support/ExportedSheet.h"
#include "support/ScriptedPrompt.h"
#include "widgets/ModelRoles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::Desk;
using shelvar::test::testNow;
using shelvar::test::ScriptedPrompt;

namespace {

// Reads 编号 from every grid row in the order shown.
QStringList listed(DataGrid* grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->value(r, QStringLiteral("编号")).toString();
    return out;
}

struct BookDesk : Desk {
    BookDesk()
    {
        // BookDesk grants the edit, stock and admin rights and sets the a1 and a2 captions, so
        // columns and editor labels can be checked.
        state.qxbkxg = state.qxModifyStock = state.qxadmin = true;
        state.a1 = QStringLiteral("密级");
        state.a2 = QStringLiteral("馆藏");
        add("B1", "数据库原理", 2, "12.5", QDateTime(QDate(2010, 9, 1), QTime(10, 0)));
        add("B2", "大数据时代", 1, "6.25", QDateTime(QDate(2010, 9, 30), QTime(0, 0)));
        add("B3", "红楼梦", 3, "20", testNow());
    }
    void add(const char* no, const char* title, int copies, const char* price, const QDateTime& entered)
    {
        // All three books are purchased, of class I247.5 and kept at 一楼, with barcode BC- plus the
        // number. Quantities 2, 1 and 3 at 12.5, 6.25 and 20 give the totals 6 and 91.25 (25 +
        // 6.25 + 60).
        db().execute(QStringLiteral("insert into 图书(编号, 条形码, 名称, 数量, 价格, 入库时间, 来源, 分类号, 存放位置) "
                                    "values (?, ?, ?, ?, ?, ?, '购买', 'I247.5', '一楼')"),
                     {QString::fromUtf8(no), QStringLiteral("BC-") + QString::fromUtf8(no), QString::fromUtf8(title),
                      copies, QVariant::fromValue(*Money::parse(QString::fromUtf8(price))), entered});
    }
    QString stored(const char* column, const char* number)
    {
        // The value is read back as text, so a null column compares equal to QString().
        return db().scalar(QStringLiteral("select %1 from 图书 where 编号 = ?").arg(QString::fromUtf8(column)),
                           {QString::fromUtf8(number)}).toString();
    }
};

} // namespace

TEST(BookListWindow, OpensWithColumnsTotalsAndPermissions)
{
    BookDesk d;
    {
        LoginState limited = d.state;
        // Without the add, edit and delete rights, the three buttons open disabled.
        limited.qxadddata = limited.qxbkxg = limited.qxdel = false;
        TBkSearchFm w(d.db(), limited, d.clock, d.registry);
        EXPECT_FALSE(w.addButton->isEnabled());
        EXPECT_FALSE(w.editButton->isEnabled());
        EXPECT_FALSE(w.deleteButton->isEnabled());
    }
    TBkSearchFm w(d.db(), d.state, d.clock, d.registry);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("图书资料管理"));
    EXPECT_TRUE(w.addButton->isEnabled() && w.editButton->isEnabled() && w.deleteButton->isEnabled());
    EXPECT_EQ(listed(w.grid), (QStringList{"B1", "B2", "B3"}));
    // The expected start dates follow from the test clock; the range pickers stay disabled until
    // CheckBox1 is set.
    EXPECT_EQ(w.DateTimePicker1->date(), QDate(2026, 2, 12));
    EXPECT_EQ(w.DateTimePicker2->date(), QDate(2026, 3, 15));
    EXPECT_FALSE(w.DateTimePicker1->isEnabled());
    EXPECT_EQ(w.ComboBox1->currentText(), QStringLiteral("编号"));
    EXPECT_TRUE(w.RadioButton2->isChecked());

    // Captions, the a1..a3 titles from the settings and the hidden columns.
    DataGridModel* m = w.grid->model();
    EXPECT_EQ(m->caption(m->columnOf(QStringLiteral("zch"))), QStringLiteral("种次号"));
    EXPECT_EQ(m->caption(m->columnOf(QStringLiteral("a2"))), QStringLiteral("馆藏"));
    for (const char* hidden : {"简介", "图片地址", "绝对地址"})
        EXPECT_TRUE(w.grid->view()->isColumnHidden(m->columnOf(QString::fromUtf8(hidden)))) << hidden;
    EXPECT_FALSE(w.grid->view()->isColumnHidden(m->columnOf(QStringLiteral("价格"))));

    // ensureTotals fills the footer sums: 3 numbers and a quantity of 6.
    w.grid->model()->ensureTotals();
    EXPECT_EQ(w.grid->summaryText(QStringLiteral("编号")), QStringLiteral("3"));
    EXPECT_EQ(w.grid->summaryText(QStringLiteral("数量")), QStringLiteral("6"));
    // The totals label follows the first paint of the rows.
    QTest::qWait(20);
    // Before the window is shown nothing has been painted, so Label1 stays empty even after events
    // run.
    EXPECT_TRUE(w.Label1->text().isEmpty());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The label is filled after the rows are first painted; qWaitFor polls for up to ten seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.Label1->text().isEmpty(); }, 10000));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("总记录数:3 总数量:6 总价格:91.25"));
}

TEST(BookListWindow, OpensOnTheFirst2000Books)
{
    Desk d;
    d.db().transact([&] {
        // Rows are inserted in descending order, so seeing N00000 to N01999 shows that the opening
        // query sorts by 编号 and stops at 2000 rather than taking insertion order.
        for (int i = 2004; i >= 0; --i)
            d.db().execute(QStringLiteral("insert into 图书(编号, 名称, 数量) values (?, ?, 1)"),
                           {QStringLiteral("N%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("书")});
    });
    TBkSearchFm w(d.db(), d.state, d.clock, d.registry);
    EXPECT_EQ(w.grid->rowCount(), 2000);
    EXPECT_EQ(w.grid->value(0, QStringLiteral("编号")).toString(), QStringLiteral("N00000"));
    EXPECT_EQ(w.grid->value(1999, QStringLiteral("编号")).toString(), QStringLiteral("N01999"));
    // showAllButton drops the limit, and all 2005 rows appear.
    w.showAllButton->trigger();
    EXPECT_EQ(w.grid->rowCount(), 2005);
}

TEST(BookListWindow, SearchesDeletesAndReloadsAfterEntry)
{
    BookDesk d;
    ScriptedPrompt prompt;
    TBkSearchFm w(d.db(), d.state, d.clock, d.registry);
    w.ComboBox1->setCurrentText(QStringLiteral("名称"));
    w.Edit1->setText(QStringLiteral("数据"));
    w.Button1->click();
    EXPECT_EQ(listed(w.grid), (QStringList{"B1", "B2"}));

    // The field box cleared: 编号, shown again.
    w.ComboBox1->setCurrentText(QString());
    w.RadioButton1->setChecked(true);
    w.Edit1->setText(QStringLiteral("B3"));
    // Enter in Edit1 runs the search as Button1 does.
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    EXPECT_EQ(w.ComboBox1->currentText(), QStringLiteral("编号"));
    EXPECT_EQ(listed(w.grid), QStringList{QStringLiteral("B3")});

    w.Edit1->clear();
    w.searchButton->trigger();
    // An empty value without the date range is refused, and the list is kept.
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("请填写好查询条件!")});
    w.CheckBox1->setChecked(true);
    EXPECT_TRUE(w.DateTimePicker1->isEnabled());
    w.DateTimePicker1->setDate(QDate(2010, 9, 1));
    w.DateTimePicker2->setDate(QDate(2010, 9, 30));
    // The range finds B1 and B2; B3 was entered at the test clock's time.
    w.Button1->click();
    EXPECT_EQ(listed(w.grid), (QStringList{"B1", "B2"}));

    // A typed field that is no column is named, and the list stays.
    w.CheckBox1->setChecked(false);
    w.ComboBox1->setCurrentText(QStringLiteral("书名"));
    w.Edit1->setText(QStringLiteral("x"));
    w.Button1->click();
    // The message names the typed field, and the grid keeps its previous result.
    EXPECT_TRUE(prompt.messages.last().contains(QStringLiteral("书名")));
    EXPECT_EQ(listed(w.grid), (QStringList{"B1", "B2"}));

    w.showAllButton->trigger();
    ASSERT_TRUE(w.grid->locate(QStringLiteral("编号"), QStringLiteral("B2")));
    // The first delete is declined and the second confirmed, in queue order.
    prompt.answers << false << true;
    w.deleteButton->trigger();
    // The confirmation quotes the current row's title.
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("您是否要删除\" 大数据时代\""));
    EXPECT_EQ(d.count("select count(*) from 图书"), 3);
    w.deleteButton->trigger();
    EXPECT_EQ(listed(w.grid), (QStringList{"B1", "B3"}));

    // Entry from the list: the list then shows the books entered last.
    w.addButton->trigger();
    auto* add = d.registry.find<TBkAddFm>();
    ASSERT_NE(add, nullptr);
    add->Edit1->setText(QStringLiteral("B9"));
    add->Edit3->setText(QStringLiteral("9787302123456"));
    add->Edit2->setPlainText(QStringLiteral("新书"));
    add->Button1->click();
    // After the entry window stores a book, the list reloads with a query limited to 100 rows, and
    // that query includes the new B9.
    EXPECT_TRUE(w.grid->query().baseSql().contains(QStringLiteral("limit 100")));
    EXPECT_TRUE(listed(w.grid).contains(QStringLiteral("B9")));
    // The test deletes the entry window itself.
    delete add;
}

TEST(BookListWindow, CombinationSearchReplacesTheList)
{
    BookDesk d;
    ScriptedPrompt prompt;
    TBkSearchFm w(d.db(), d.state, d.clock, d.registry);
    w.Button2->click();
    auto* ad = d.registry.find<TBkSearchAdFm>();
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->windowTitle(), QStringLiteral("组合查询"));
    EXPECT_EQ(ad->ComboBox2->currentText(), QStringLiteral(">="));
    EXPECT_EQ(ad->ComboBox4->currentText(), QStringLiteral("<="));
    // ComboBox2 is not editable, so only listed operators can be chosen; the field box accepts
    // typing.
    EXPECT_FALSE(ad->ComboBox2->isEditable());
    EXPECT_TRUE(ad->ComboBox1->isEditable());
    // Only the second condition: nothing, and the window stays.
    ad->Edit2->setText(QStringLiteral("B2"));
    // With only the second condition, nothing runs, the window stays open and the list is
    // unchanged.
    ad->Button1->click();
    EXPECT_TRUE(ad->isVisible());
    EXPECT_EQ(listed(w.grid), (QStringList{"B1", "B2", "B3"}));
    ad->Edit1->setText(QStringLiteral("B1"));
    ad->ComboBox2->setCurrentText(QStringLiteral(">"));
    ad->Edit2->setText(QStringLiteral("B3"));
    ad->ComboBox6->setCurrentText(QStringLiteral("desc"));
    ad->Button1->click();
    // B1 < 编号 <= B3 in descending order gives B3, B2.
    EXPECT_EQ(listed(w.grid), (QStringList{"B3", "B2"}));
    EXPECT_TRUE(prompt.messages.isEmpty());
    // The window deletes itself after a successful search; flushing deferred deletes lets the
    // registry drop it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(d.registry.find<TBkSearchAdFm>(), nullptr);
}

TEST(BookListWindow, EditorStoresWithTheRightAndDiscardsOtherwise)
{
    BookDesk d;
    // B1 is a gift, so its editor opens with the donor box shown and filled.
    d.db().execute(QStringLiteral("update 图书 set 来源 = '捐赠', 捐赠人 = '张三' where 编号 = 'B1'"));
    ScriptedPrompt prompt;
    LoginState noEdit = d.state;
    noEdit.qxbkxg = false;
    {
        TBkSearchFm w(d.db(), noEdit, d.clock, d.registry);
        w.grid->setCurrentByKey(QStringLiteral("B1"));
        // 编辑 is disabled; the window itself still refuses to store.
        TBkEditFm edit(d.db(), noEdit, d.clock, d.registry, QStringLiteral("B1"));
        EXPECT_TRUE(edit.DBEdit16->isVisibleTo(&edit));
        EXPECT_EQ(edit.DBEdit16->text(), QStringLiteral("张三"));
        edit.DBMemo1->setPlainText(QStringLiteral("改过的书名"));
        edit.Button1->click();
        // Without qxbkxg, Button1 refuses with this message.
        EXPECT_EQ(prompt.messages.last(), QStringLiteral("没有权限!"));
        // The close box leaves nothing pending anywhere: the list refreshes and nothing is stored.
        edit.close();
        w.refreshButton->trigger();
        EXPECT_EQ(d.stored("名称", "B1"), QStringLiteral("数据库原理"));
    }

    TBkSearchFm w(d.db(), d.state, d.clock, d.registry);
    // B3 is the third row in 编号 order.
    ASSERT_TRUE(w.grid->setCurrentByKey(QStringLiteral("B3")));
    w.editButton->trigger();
    auto* edit = d.registry.find<TBkEditFm>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->windowTitle(), QStringLiteral("图书编辑"));
    EXPECT_EQ(edit->Label2->text(), QStringLiteral("馆藏"));
    EXPECT_EQ(edit->DBEdit1->text(), QStringLiteral("B3"));
    // The quantity box is read-only; quantities change only through the stock correction window.
    EXPECT_TRUE(edit->DBEdit10->isReadOnly());
    EXPECT_FALSE(edit->DBEdit16->isVisibleTo(edit));
    edit->DBComboBox12->setEditText(QStringLiteral("捐赠"));
    EXPECT_TRUE(edit->DBEdit16->isVisibleTo(edit));
    edit->DBEdit16->setText(QStringLiteral("李四"));
    edit->DBMemo1->setPlainText(QStringLiteral("图书管理"));
    // The pinyin follows the title, as it does in the entry window.
    EXPECT_EQ(edit->DBEdit15->text(), QStringLiteral("TSGL"));
    // Enter in 分类号: the book itself is among its class, so it takes the next number.
    d.db().execute(QStringLiteral("update 图书 set zch = 4 where 编号 = 'B1'"));
    edit->DBEdit7->setFocus();
    QTest::keyClick(edit->DBEdit7, Qt::Key_Return);
    // B1's zch of 4 is the highest in I247.5, so the proposal is 4 + 1 = 5.
    EXPECT_EQ(edit->DBEdit8->text(), QStringLiteral("I247.5/5"));
    EXPECT_EQ(edit->DBEdit9->text(), QStringLiteral("5"));
    // An emptied 物品级别 is stored as 普通, as checked below.
    edit->DBComboBox10->setEditText(QString());
    edit->Button1->click();
    EXPECT_EQ(d.stored("名称", "B3"), QStringLiteral("图书管理"));
    EXPECT_EQ(d.stored("py", "B3"), QStringLiteral("TSGL"));
    EXPECT_EQ(d.stored("捐赠人", "B3"), QStringLiteral("李四"));
    EXPECT_EQ(d.stored("索书号", "B3"), QStringLiteral("I247.5/5"));
    EXPECT_EQ(d.stored("物品级别", "B3"), QStringLiteral("普通"));
    // The quantity is untouched at 3.
    EXPECT_EQ(d.stored("数量", "B3"), QStringLiteral("3"));
    // The list shows the stored values, its first row current.
    EXPECT_EQ(w.grid->currentRow(), 0);
    EXPECT_EQ(w.grid->value(2, QStringLiteral("名称")).toString(), QStringLiteral("图书管理"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(d.registry.find<TBkEditFm>(), nullptr);

    // 取消 stores nothing either.
    TBkEditFm cancelled(d.db(), d.state, d.clock, d.registry, QStringLiteral("B2"));
    cancelled.DBMemo1->setPlainText(QStringLiteral("不要"));
    cancelled.Button2->click();
    EXPECT_EQ(d.stored("名称", "B2"), QStringLiteral("大数据时代"));
}

TEST(BookListWindow, StockCorrectionChangesTheQuantityOnly)
{
    BookDesk d;
    ScriptedPrompt prompt;
    {
        LoginState noStock = d.state;
        noStock.qxModifyStock = false;
        TBkEditFm edit(d.db(), noStock, d.clock, d.registry, QStringLiteral("B1"));
        // Button3 opens stock correction only with qxModifyStock; otherwise a message appears and
        // no window is registered.
        edit.Button3->click();
        EXPECT_EQ(prompt.messages.last(), QStringLiteral("没有权限!"));
        EXPECT_EQ(d.registry.find<TStockModifyFm>(), nullptr);
    }
    // An operator who may correct stock but not edit books changes no title through it.
    LoginState stockOnly = d.state;
    stockOnly.qxbkxg = false;
    TBkEditFm edit(d.db(), stockOnly, d.clock, d.registry, QStringLiteral("B1"));
    // The stock correction stores the quantity alone, so this title change is not written.
    edit.DBMemo1->setPlainText(QStringLiteral("偷改的书名"));
    edit.Button3->click();
    auto* stock = d.registry.find<TStockModifyFm>();
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->windowTitle(), QStringLiteral("销售库存修改"));
    // The stock window opens with the book's current quantity of 2.
    EXPECT_EQ(stock->Edit1->text(), QStringLiteral("2"));
    stock->Edit1->clear();
    stock->Button1->click();
    // An empty value is refused with the same text StockCorrection::check returns.
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("填写数量!"));
    stock->Edit1->setText(QStringLiteral("5"));
    stock->Button1->click();
    EXPECT_EQ(d.stored("数量", "B1"), QStringLiteral("5"));
    EXPECT_EQ(d.stored("名称", "B1"), QStringLiteral("数据库原理"));
    // After the correction, the editor's quantity box shows the stored 5.
    EXPECT_EQ(edit.DBEdit10->text(), QStringLiteral("5"));
    EXPECT_EQ(d.db().scalar(QStringLiteral("select 说明 from 管理员日志 where 事件 = '修改库存'")).toString(),
              QStringLiteral("条形码:BC-B1"));
    // The first stock window is flushed away so that find returns the second one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // 取消 in the stock window stores nothing and logs nothing.
    edit.Button3->click();
    stock = d.registry.find<TStockModifyFm>();
    ASSERT_NE(stock, nullptr);
    stock->Edit1->setText(QStringLiteral("9"));
    stock->Button2->click();
    EXPECT_EQ(d.stored("数量", "B1"), QStringLiteral("5"));
    // Still only the one log row exists.
    EXPECT_EQ(d.count("select count(*) from 管理员日志"), 1);
}

TEST(BookListWindow, RecommendationsFromTheListAndTheirWindow)
{
    BookDesk d;
    ScriptedPrompt prompt;
    {
        LoginState noAdmin = d.state;
        noAdmin.qxadmin = false;
        TBkSearchFm w(d.db(), noAdmin, d.clock, d.registry);
        w.grid->setCurrentRow(0);
        // N1, the recommend action, needs qxadmin.
        w.N1->trigger();
        EXPECT_EQ(prompt.messages.last(), QStringLiteral("没有权限!"));
    }
    TBkSearchFm w(d.db(), d.state, d.clock, d.registry);
    ASSERT_TRUE(w.grid->setCurrentByKey(QStringLiteral("B3")));
    const QString chinese25(25, QChar(0x4E66));
    // The queue holds 26 Chinese characters (too long), 25 (fits), a cancelled prompt and an empty
    // text.
    prompt.texts << std::optional<QString>(chinese25 + QChar(0x4E66)) << std::optional<QString>(chinese25)
                 << std::optional<QString>() << std::optional<QString>(QString());
    prompt.messages.clear();
    prompt.titles.clear();
    w.N1->trigger();
    EXPECT_EQ(prompt.titles.first(), QStringLiteral("推荐理由"));
    // A reason that is too long ends the first trigger after one prompt and one refusal; the
    // 25-character reason is taken by the next trigger.
    EXPECT_EQ(prompt.messages, (QStringList{QStringLiteral("不能大于25个汉字或50个字符:"),
                                            QStringLiteral("不能大于25个汉字或50个字符!")}));
    w.N1->trigger();
    w.N1->trigger(); // cancelled
    w.N1->trigger(); // empty
    // Cancelled and empty reasons store nothing and raise no further refusal.
    EXPECT_EQ(prompt.messages.count(QStringLiteral("不能大于25个汉字或50个字符!")), 1);
    EXPECT_EQ(d.count("select count(*) from b_tuiJian"), 1);
    ASSERT_TRUE(w.grid->setCurrentByKey(QStringLiteral("B1")));
    prompt.texts << std::optional<QString>(QString(50, u'a'));
    // 50 Latin letters fit, so B1 is recommended as well.
    w.N1->trigger();

    TBkTuiJianFm list(d.db(), d.clock);
    EXPECT_EQ(list.windowTitle(), QStringLiteral("推荐"));
    ASSERT_EQ(list.grid->rowCount(), 2);
    EXPECT_EQ(list.grid->value(0, QStringLiteral("名称")).toString(), QStringLiteral("红楼梦"));
    // The recommender shown comes from d.state's operator.
    EXPECT_EQ(list.grid->value(0, QStringLiteral("推荐人")).toString(), QStringLiteral("管理员甲"));
    EXPECT_EQ(list.grid->value(0, QStringLiteral("memo")).toString(), chinese25);
    list.grid->setCurrentRow(0);
    prompt.answers << true;
    // A single delete asks first and then removes the current row.
    list.deleteButton->trigger();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("您是否要删除"));
    EXPECT_EQ(list.grid->rowCount(), 1);
    prompt.answers << true;
    list.deleteAllButton->trigger();
    // Delete-all asks first, then reports completion.
    EXPECT_EQ(prompt.messages.mid(prompt.messages.size() - 2),
              (QStringList{QStringLiteral("您是否要全部删除"), QStringLiteral("删除完毕!")}));
    EXPECT_EQ(d.count("select count(*) from b_tuiJian"), 0);
    EXPECT_EQ(list.grid->rowCount(), 0);
}

TEST(BookListWindow, ExportKeepsEveryFieldOfTheShownList)
{
    BookDesk d;
    TBkSearchFm w(d.db(), d.state, d.clock, d.registry);
    w.ComboBox1->setCurrentText(QStringLiteral("名称"));
    w.Edit1->setText(QStringLiteral("数据"));
    w.Button1->click();
    // Sorting the grid changes the export order too: B2 comes before B1.
    w.grid->sortBy(QStringLiteral("编号"), Qt::DescendingOrder);
    const auto sheet = test::exportedSheet(*w.grid->model(), 2);
    ASSERT_TRUE(sheet);
    // Hidden columns too, in the table's order.
    EXPECT_EQ(test::lowerHeader(*sheet), test::lowerColumns(d.db(), QStringLiteral("图书")));
    EXPECT_EQ(sheet->row(1).value(0).toString(), QStringLiteral("B2"));
    EXPECT_EQ(sheet->row(2).value(0).toString(), QStringLiteral("B1"));
}

TEST(BookListWindow, EditorLooksUpThePublisherAndOpensOnlyADocumentThatExists)
{
    BookDesk d;
    // The same two publisher rows as in the entry test; the '7-302' row is the one expected.
    d.db().execute(QStringLiteral("insert into 出版社名(出版社名, isbn) values ('清华大学出版社', '7-302'), ('分社', '7-3021')"));
    ScriptedPrompt prompt;
    TBkEditFm edit(d.db(), d.state, d.clock, d.registry, QStringLiteral("B1"));
    edit.DBEdit2->setText(QStringLiteral("9787302123456"));
    edit.DBEdit2->setFocus();
    QTest::keyClick(edit.DBEdit2, Qt::Key_Return);
    EXPECT_EQ(edit.DBEdit12->text(), QStringLiteral("7-302"));
    EXPECT_EQ(edit.DBComboBox1->currentText(), QStringLiteral("清华大学出版社"));
    edit.DBEdit14->setText(QStringLiteral("/no/such/file.pdf"));
    // Button4 opens the document named in DBEdit14; a path that does not exist gives this message
    // instead.
    edit.Button4->click();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("无法打开电子文档: /no/such/file.pdf"));
    // The save stores the typed path along with the publisher and ISBN prefix from the lookup.
    edit.Button1->click();
    EXPECT_EQ(d.stored("出版社", "B1"), QStringLiteral("清华大学出版社"));
    EXPECT_EQ(d.stored("isbn", "B1"), QStringLiteral("7-302"));
    EXPECT_EQ(d.stored("绝对地址", "B1"), QStringLiteral("/no/such/file.pdf"));
    EXPECT_EQ(d.stored("图片地址", "B1"), QString()); // only 绝对地址 is this window's
}
