/*
 * Checks the batch-processing window against a small fixture database: moving every item of one
 * catalogue from one location to another, and building and running the reader deletion. Each test
 * builds a Shelves fixture, opens TBatchDataFm on its database and state, scripts the prompts,
 * clicks the buttons and then reads the tables back. The shown statement text and the rows it
 * changed are both checked.
 */
#include "maintenance/BatchData.h"
#include "maintenance/BatchDataUt.h"
#include "support/Desk.h"
#include "support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::Desk;
using shelvar::test::ScriptedPrompt;

namespace {

// Fixture with three locations, two faculties, one class, one unit and four items: B1 and B2 as 图书
// in 一楼, B3 as 图书 in 二楼, and P1 as 期刊 in 一楼. A move from 一楼 within 图书 must therefore leave B3 and
// P1 where they are.
struct Shelves : Desk {
    Shelves()
    {
        for (const char* place : {"一楼", "二楼", "书库"})
            db().execute(QStringLiteral("insert into 存放位置(存放位置名) values (?)"), {QString::fromUtf8(place)});
        for (const char* faculty : {"文学院", "理学院"})
            db().execute(QStringLiteral("insert into 院系(名称) values (?)"), {QString::fromUtf8(faculty)});
        db().execute(QStringLiteral("insert into 班级(名称) values (?)"), {QStringLiteral("一班")});
        db().execute(QStringLiteral("insert into 单位名称(单位名称) values (?)"), {QStringLiteral("教务处")});
        const std::tuple<const char*, const char*, const char*> books[] = {
            {"B1", "图书", "一楼"}, {"B2", "图书", "一楼"}, {"B3", "图书", "二楼"}, {"P1", "期刊", "一楼"}};
        for (const auto& [no, table, place] : books)
            db().execute(QStringLiteral("insert into %1(编号, 名称, 存放位置) values (?, ?, ?)").arg(QString::fromUtf8(table)),
                         {QString::fromLatin1(no), QString::fromLatin1(no), QString::fromUtf8(place)});
    }
    // Reads one item's location by table and number; the table name is spliced into the SQL text,
    // so only the fixture's own table names go in.
    QString place(const char* table, const char* no)
    {
        return db().scalar(QStringLiteral("select 存放位置 from %1 where 编号 = ?").arg(QString::fromUtf8(table)),
                           {QString::fromLatin1(no)}).toString();
    }
};

} // namespace

TEST(BatchDataWindow, MovesOneLocationOfTheChosenCatalogueAfterShowingTheStatement)
{
    Shelves s;
    TBatchDataFm w(s.db(), s.state);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("批处理"));
    EXPECT_EQ(w.PageControl1->tabText(0), QStringLiteral("批量修改存放位置"));
    // Three entries, the three locations the fixture inserts.
    EXPECT_EQ(w.ComboBox2->count(), 3);
    EXPECT_FALSE(w.ComboBox1->isEditable());

    ScriptedPrompt prompt;
    w.ComboBox1->setCurrentText(QStringLiteral("图书"));
    w.ComboBox2->setCurrentText(QStringLiteral("一楼"));
    w.Button1->click(); // no new location yet
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("请选择好再执行!")});
    EXPECT_EQ(s.place("图书", "B1"), QStringLiteral("一楼"));

    prompt.messages.clear();
    w.ComboBox3->setCurrentText(QStringLiteral("书库"));
    w.Button1->click();
    // The statement quotes its values with single quotes when DbKind is "s" and with double quotes
    // otherwise, so the expected text follows the state's kind.
    const QString q = s.state.DbKind == QLatin1String("s") ? QStringLiteral("'") : QStringLiteral("\"");
    EXPECT_EQ(prompt.messages, (QStringList{QStringLiteral("update 图书 set 存放位置=%1书库%1 where 存放位置=%1一楼%1").arg(q),
                                            QStringLiteral("完成!")}));
    EXPECT_EQ(s.place("图书", "B1"), QStringLiteral("书库"));
    EXPECT_EQ(s.place("图书", "B2"), QStringLiteral("书库"));
    // B3 sits in 二楼 and P1 is in 期刊, so neither matches the update's table and old location.
    EXPECT_EQ(s.place("图书", "B3"), QStringLiteral("二楼"));
    EXPECT_EQ(s.place("期刊", "P1"), QStringLiteral("一楼"));
}

TEST(BatchDataWindow, ReaderDeletionShowsItsStatementAndDeletesNothing)
{
    Shelves s;
    s.state.DbKind = QStringLiteral("s");
    s.addReader(QStringLiteral("R1"), QStringLiteral("张三"), QStringLiteral("C1"));
    TBatchDataFm w(s.db(), s.state);
    // The faculty choice stays disabled until its condition box is ticked.
    EXPECT_FALSE(w.ComboBox4->isEnabled());
    ScriptedPrompt prompt;
    w.CheckBox1->click();
    EXPECT_TRUE(w.ComboBox4->isEnabled());
    w.Button3->click(); // a ticked condition without a choice does nothing
    EXPECT_EQ(prompt.messages, QStringList{});

    w.ComboBox4->setCurrentText(QStringLiteral("文学院"));
    w.CheckBox3->click();
    w.ComboBox6->setCurrentText(QStringLiteral("教务处"));
    w.Button3->click();
    ASSERT_EQ(prompt.messages.size(), 2);
    EXPECT_EQ(prompt.messages[0],
              QStringLiteral("delete from 读者库 where cardid<>'woshihaoyuedage' and 院系='文学院' and 单位部门='教务处'"));
    EXPECT_TRUE(prompt.messages[1].contains(QStringLiteral("没有删除任何读者")));
    EXPECT_EQ(s.count("select count(*) from 读者库"), 1);

    // BatchData builds the statement without the window: empty arguments add no condition, so only
    // the class test follows the fixed cardid clause.
    BatchData rules(s.db(), QStringLiteral("s"));
    EXPECT_EQ(rules.readerDeletionStatement({}, QStringLiteral("一班"), {}),
              QStringLiteral("delete from 读者库 where cardid<>'woshihaoyuedage' and 班级='一班'"));
}
