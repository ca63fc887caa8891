/*
 * Tests the library settings window and LibrarySettings. A save writes the 系统设置 row and the
 * options in de.ini, and the tests read both back through SQL, IniFile, a fresh LoginState and a
 * new window. SettingsDesk builds a test database with a de.ini beside it, plus the LoginState
 * read from both. The failure paths check that a missing fee, a value the database refuses, cancel
 * or an unwritable ini leave the row and the file bytes unchanged.
 */
#include "admin/LibrarySettings.h"
#include "admin/SysInfoSetUt.h"
#include "config/IniFile.h"
#include "config/LoginState.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDb.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::ScriptedPrompt;
using shelvar::test::TestDb;

namespace {

// CRLF line ends and the comment line let the tests check that saving keeps the rest of the file.
// BcCc=0 and RemindYN=1 are what CheckBox1 and CheckBox2 start from.
const QByteArray kIni = "[part1]\r\nabc=a\r\nBcCc=0\r\n; kept as it is\r\nRemindYN=1\r\n";

// A database and a de.ini beside it, with the state that was read from both.
struct SettingsDesk {
    TestDb t;
    LoginState state;
    SettingsDesk()
    {
        state.settingsPath = QDir(t.dir()).filePath(QStringLiteral("de.ini"));
        QFile f(state.settingsPath);
        f.open(QIODevice::WriteOnly);
        f.write(kIni);
        f.close();
        // State is read from the file just written, so the window's two checkboxes start from BcCc
        // and RemindYN.
        state.readSettingsFile(IniFile(state.settingsPath));
    }
    QByteArray iniBytes() const
    {
        QFile f(state.settingsPath);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Reads one column of the settings row by name. The query has no where clause, so it relies on
    // the table holding a single row.
    QVariant column(const char* name) { return t.db().scalar(QStringLiteral("select %1 from 系统设置").arg(QString::fromUtf8(name))); }
};

} // namespace

TEST(LibrarySettingsWindow, SavesEveryControlThenDeIniAndShowsThemAgain)
{
    SettingsDesk d;
    ScriptedPrompt prompt;
    {
        TSysInfoSetFm w(d.t.db(), d.state);
        w.show();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("系统设置"));
        // As stored: the default row's focus columns and de.ini's options.
        EXPECT_TRUE(w.RadioButton1->isChecked());
        EXPECT_TRUE(w.RadioButton5->isChecked());
        EXPECT_FALSE(w.CheckBox1->isChecked());
        EXPECT_TRUE(w.CheckBox2->isChecked());
        // The deposit box is hidden in this setup, so the test never ticks it.
        EXPECT_FALSE(w.flagBox(QStringLiteral("启用押金功能"))->isVisibleTo(&w));

        w.DBEdit1->setText(QStringLiteral("实验中学图书馆"));
        w.DBEdit2->setText(QStringLiteral("北京路1号"));
        w.DBEdit6->setText(QStringLiteral("0.25"));
        w.DBEdit7->setText(QStringLiteral("1.5"));
        w.DBEdit8->setText(QStringLiteral("0")); // no fee is a value
        // A blank a1 comes back as 密级, whereas a2's surrounding blanks are stored as typed.
        w.DBEdit3->setText(QStringLiteral("   "));
        w.DBEdit9->setText(QStringLiteral(" 语种 "));
        w.flagBox(QStringLiteral("启用租金功能"))->setChecked(true);
        w.flagBox(QStringLiteral("显示班级"))->setChecked(true);
        w.RadioButton3->setChecked(true);
        w.RadioButton4->setChecked(true);
        w.CheckBox1->setChecked(true);
        w.CheckBox2->setChecked(false);
        w.DBMemo1->setPlainText(QStringLiteral("遗失请交还\n图书馆"));
        w.Button1->click();
        EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("新的设置重启软件后生效!")});
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(d.column("图书馆名").toString(), QStringLiteral("实验中学图书馆"));
    // 0.25 typed in DBEdit6 is stored as 2500 money units, that is 0.25 × 10000.
    EXPECT_EQ(Money::fromVariant(d.column("超期每日罚金")), Money::fromUnits(2500));
    EXPECT_EQ(Money::fromVariant(d.column("开户费")), Money{});
    EXPECT_FALSE(d.column("开户费").isNull());
    EXPECT_DOUBLE_EQ(d.column("押金倍数").toDouble(), 1.5);
    EXPECT_EQ(d.column("a1").toString(), QStringLiteral("密级"));
    EXPECT_EQ(d.column("a2").toString(), QStringLiteral(" 语种 ")); // a2 and a3 as typed
    EXPECT_TRUE(d.column("启用租金功能").toBool());
    EXPECT_TRUE(d.column("启用超期罚金").toBool()); // untouched boxes keep their value
    // With RadioButton3 and RadioButton4 chosen, 归还焦点读者编号 and 借阅焦点编号 are true and every other
    // focus column is false.
    const std::pair<const char*, bool> focus[] = {{"归还焦点条形码", false}, {"归还焦点图书编号", false}, {"归还焦点读者编号", true},
                                                  {"借阅焦点编号", true}, {"借阅焦点条形码", false}};
    for (const auto& [column, on] : focus)
        EXPECT_EQ(d.column(column).toBool(), on) << column;
    const IniFile ini(d.state.settingsPath);
    // Ticking CheckBox1 writes BcCc=1, and clearing CheckBox2 writes RemindYN=0.
    EXPECT_EQ(ini.value(QStringLiteral("part1"), QStringLiteral("BcCc"), {}), QStringLiteral("1"));
    EXPECT_EQ(ini.value(QStringLiteral("part1"), QStringLiteral("RemindYN"), {}), QStringLiteral("0"));
    EXPECT_TRUE(d.iniBytes().contains("; kept as it is\r\n"));

    // The next login reads them; the window shows them again.
    LoginState next;
    next.readLibrarySettings(d.t.db());
    EXPECT_TRUE(next.启用租金功能);
    EXPECT_TRUE(next.显示班级);
    EXPECT_EQ(next.a1, QStringLiteral("密级"));
    TSysInfoSetFm again(d.t.db(), d.state);
    EXPECT_TRUE(again.RadioButton3->isChecked());
    EXPECT_TRUE(again.RadioButton4->isChecked());
    EXPECT_FALSE(again.RadioButton1->isChecked());
    EXPECT_EQ(again.DBEdit6->text(), QStringLiteral("0.25"));
    EXPECT_EQ(again.DBMemo1->toPlainText(), QStringLiteral("遗失请交还\n图书馆"));
    EXPECT_TRUE(again.flagBox(QStringLiteral("显示班级"))->isChecked());
}

TEST(LibrarySettingsWindow, RadioGroupsFollowTheLastTrueColumnAndStoreFalseWhenNoneIsChosen)
{
    SettingsDesk d;
    ScriptedPrompt prompt;
    // Both return-focus columns are true, and the window follows the later one, 归还焦点图书编号, so
    // RadioButton2 is checked, not RadioButton1. Both borrow columns are false, so no borrow
    // button is checked.
    d.t.db().execute(QStringLiteral("update 系统设置 set 归还焦点条形码 = ?, 归还焦点图书编号 = ?, 归还焦点读者编号 = ?, "
                                    "借阅焦点编号 = ?, 借阅焦点条形码 = ?"),
                     {true, true, false, false, false});
    TSysInfoSetFm w(d.t.db(), d.state);
    EXPECT_FALSE(w.RadioButton1->isChecked());
    EXPECT_TRUE(w.RadioButton2->isChecked());
    EXPECT_FALSE(w.RadioButton4->isChecked());
    EXPECT_FALSE(w.RadioButton5->isChecked());
    // Saving with no borrow button chosen stores an explicit false in both borrow columns. The
    // return group keeps only the shown choice, so 条形码 is now false.
    w.Button1->click();
    EXPECT_FALSE(d.column("借阅焦点编号").toBool());
    EXPECT_FALSE(d.column("借阅焦点条形码").toBool());
    EXPECT_FALSE(d.column("借阅焦点编号").isNull());
    EXPECT_TRUE(d.column("归还焦点图书编号").toBool());
    EXPECT_FALSE(d.column("归还焦点条形码").toBool());
}

TEST(LibrarySettingsWindow, NothingIsStoredWithoutAFeeOnCancelOrWhenTheRowIsRefused)
{
    SettingsDesk d;
    ScriptedPrompt prompt;
    {
        TSysInfoSetFm w(d.t.db(), d.state);
        w.show();
        w.DBEdit1->setText(QStringLiteral("新名字"));
        w.CheckBox1->setChecked(true);
        w.DBEdit8->clear();
        w.Button1->click();
        // The required-fee message stops the save and moves focus to the fee box.
        EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("开户费必须填写, \" 0 \" 代表不收取.")});
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.focusWidget(), w.DBEdit8);

        // A value the database refuses (a NUL inside the name): neither the row nor de.ini.
        w.DBEdit8->setText(QStringLiteral("5"));
        w.DBEdit1->setText(QStringLiteral("新") + QChar(0) + QStringLiteral("名字"));
        w.Button1->click();
        // Only one more message (the refusal) and the window stays open; the checks after the
        // block confirm that neither the row nor de.ini changed.
        EXPECT_EQ(prompt.messages.size(), 2);
        EXPECT_TRUE(w.isVisible());

        // 取消 after changing everything.
        w.DBEdit1->setText(QStringLiteral("新名字"));
        w.CheckBox2->setChecked(false);
        // Button2 closes without saving. After the block the name is still the default 图书馆, the
        // fee is zero and de.ini holds its first bytes.
        w.Button2->click();
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(d.column("图书馆名").toString(), QStringLiteral("图书馆"));
    EXPECT_EQ(Money::fromVariant(d.column("开户费")), Money{});
    EXPECT_EQ(d.iniBytes(), kIni);
}

TEST(LibrarySettings, AnUnwritableDeIniUndoesTheRow)
{
    SettingsDesk d;
    LibrarySettings settings(d.t.db());
    LibrarySettingsRow row = settings.load();
    row.图书馆名 = QStringLiteral("不该存下");
    IniFile ini(d.t.dir()); // a folder: it cannot be written as a file
    // The failed ini write makes the whole save fail and leaves the name at 图书馆.
    const auto outcome = settings.save(row, ini, true, true);
    EXPECT_FALSE(outcome.done);
    EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("设置文件写不进去"))) << qPrintable(outcome.message);
    EXPECT_EQ(d.column("图书馆名").toString(), QStringLiteral("图书馆"));
}

TEST(LibrarySettingsWindow, NumberBoxesRefuseWhatDoesNotConvert)
{
    SettingsDesk d;
    TSysInfoSetFm w(d.t.db(), d.state);
    struct Case {
        QLineEdit* box;
        const char* typed;
        const char* kept;
    };
    // Each box filters keys as they are typed. Letters are dropped, a second point is dropped
    // (2.5.1 gives 2.51), a minus sign is dropped, and at most four decimals are kept (0.123456
    // gives 0.1234).
    const Case cases[] = {
        {w.DBEdit8, "12a.5x", "12.5"},
        {w.DBEdit6, "0.123456", "0.1234"},
        {w.DBEdit6, "-3", "3"},
        {w.DBEdit7, "2.5.1", "2.51"},
    };
    for (const Case& c : cases) {
        c.box->clear();
        QTest::keyClicks(c.box, QString::fromUtf8(c.typed));
        EXPECT_EQ(c.box->text(), QString::fromUtf8(c.kept)) << c.typed;
    }
}
