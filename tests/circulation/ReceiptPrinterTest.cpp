/*
 * Checks the receipt module and the Pos printer settings window. It covers the exact bytes of the
 * lending and test receipts, how port names map to device paths, and which ports are refused or
 * need a question before a file is replaced. Reference receipts are read from Qt resources under
 * :/lending/, and the single fixed time kPrinted keeps the printed bytes stable. checkPort's
 * result is passed to writePort, which returns an empty string on success and error text
 * otherwise. The lending tests expect a refused or failing port to leave the loans stored.
 */
#include "LendingFixture.h"

#include "circulation/BkBorrowUt.h"
#include "circulation/PosPrtSetUt.h"
#include "circulation/ReceiptPrinter.h"
#include "config/IniFile.h"
#include "support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace shelvar;
using shelvar::test::ScriptedPrompt;

namespace {

// Fixed print time, so receipt bytes stay stable. timeText renders it as "24-03-01 14:05:09":
// two-digit year, dashes, seconds included.
const QDateTime kPrinted(QDate(2024, 3, 1), QTime(14, 5, 9));

// A missing resource fails the expectation but still returns an empty array, so the comparison
// that follows fails as well.
QByteArray expected(const char* name)
{
    QFile f(QStringLiteral(":/lending/") + QString::fromUtf8(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// A missing or unreadable file reads as empty, so a port that was never written compares equal to
// an empty file.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// On failure, ASSERT_TRUE leaves only this helper; the calling test carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(ReceiptPrinter, BytesOfBothReceipts)
{
    EXPECT_EQ(receipt::lendingReceipt(QStringLiteral("实验中学图书馆"),
                                      {QStringLiteral("西游记"), QStringLiteral("红楼梦"), QStringLiteral("三国演义")},
                                      kPrinted, QStringLiteral("管理员甲")),
              expected("lending-receipt.bin"));
    EXPECT_EQ(receipt::testReceipt(QStringLiteral("图书管理系统"), QStringLiteral("管理员甲"), kPrinted,
                                   QStringLiteral("测试小票 ABC")),
              expected("test-receipt.bin"));
    EXPECT_EQ(receipt::timeText(kPrinted), QStringLiteral("24-03-01 14:05:09"));
}

TEST(ReceiptPrinter, PortNamesMapToDevices)
{
    // LPT1–LPT3 map to /dev/lp0–/dev/lp2 and COM1–COM9 to /dev/ttyS0–/dev/ttyS8, ignoring case and
    // surrounding spaces. Empty or "0" means /dev/lp0, and anything else, including LPT4 and
    // COM10, passes through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"LPT1", "/dev/lp0"},     {"lpt3", "/dev/lp2"},     {"COM1", "/dev/ttyS0"}, {"COM9", "/dev/ttyS8"},
        {"", "/dev/lp0"},         {"0", "/dev/lp0"},        {" LPT2 ", "/dev/lp1"}, {"LPT4", "LPT4"},
        {"COM10", "COM10"},       {"/dev/usb/lp0", "/dev/usb/lp0"}, {"receipts.txt", "receipts.txt"},
    };
    for (const auto& [port, device] : cases)
        EXPECT_EQ(receipt::devicePath(QString::fromUtf8(port)), QString::fromUtf8(device)) << port;
}

// The program's own files are never a port; a folder or a missing device is
// refused; an existing file is replaced only after a question.
TEST(ReceiptPrinter, PortChecks)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("library.sqlite"));
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    writeFile(ini, "[part1]\r\n");
    const QString linked = dir.filePath(QStringLiteral("other-name"));
    // The hard link and the symbolic link are other paths to the settings file, and both are
    // expected to be refused like the file itself.
    ASSERT_EQ(::link(QFile::encodeName(ini).constData(), QFile::encodeName(linked).constData()), 0);
    const QString symlinked = dir.filePath(QStringLiteral("pointer"));
    ASSERT_TRUE(QFile::link(ini, symlinked));
    const QString printed = dir.filePath(QStringLiteral("printed.txt"));
    writeFile(printed, "old receipt");
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    writeFile(empty, "");
    const QStringList own{db, ini};
    // refused means checkPort returns a non-empty refusal, missing marks a device that does not
    // exist, and asks marks an existing file with content. The database's -wal file, book.db and
    // de.ini are refused even though none of them is in own. An empty file or a new file passes
    // without a question.
    struct Case {
        QString port;
        bool refused, missing, asks;
    } cases[] = {
        {db, true, false, false},
        {db + QStringLiteral("-wal"), true, false, false},
        {ini, true, false, false},
        {linked, true, false, false},
        {symlinked, true, false, false},
        {dir.filePath(QStringLiteral("book.db")), true, false, false},
        {QStringLiteral("de.ini"), true, false, false},
        {dir.path(), true, false, false},
        {QStringLiteral("/dev/shelvar-no-such-printer"), true, true, false},
        {printed, false, false, true},
        {empty, false, false, false},
        {dir.filePath(QStringLiteral("new.txt")), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        const auto check = receipt::checkPort(c.port, own);
        EXPECT_EQ(!check.refusal.isEmpty(), c.refused);
        EXPECT_EQ(check.missing, c.missing);
        EXPECT_EQ(check.replacesFile, c.asks);
    }
    // Checking never writes, so the settings file keeps its bytes.
    EXPECT_EQ(contentOf(ini), QByteArray("[part1]\r\n"));
    // With an existing file, writePort replaces its content and returns an empty string.
    EXPECT_EQ(receipt::writePort(receipt::checkPort(printed, own), "new"), QString());
    EXPECT_EQ(contentOf(printed), QByteArray("new"));
    // A device that takes nothing reports it.
    EXPECT_NE(receipt::writePort(receipt::checkPort(QStringLiteral("/dev/full"), own), "x"), QString());
}

TEST(ReceiptPrinter, SettingsWindowSavesAndPrintsTheTestReceipt)
{
    test::LendingFixture f;
    f.clock.set(kPrinted);
    // The save further down rewrites this de.ini.
    f.state.settingsPath = QDir(f.t.dir()).filePath(QStringLiteral("de.ini"));
    writeFile(f.state.settingsPath, "[part1]\r\nsoftname=图书管理系统\r\n");
    f.state.softname = QStringLiteral("图书管理系统");
    ScriptedPrompt prompt;
    TPosPrtSetFm w(f.db(), f.state, f.clock);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Pos打印机设置"));
    // With no PosPrt settings saved, the port defaults to LPT1 and print-after-lending starts
    // unticked.
    EXPECT_EQ(w.ComboBox1->currentText(), QStringLiteral("LPT1"));
    EXPECT_FALSE(w.CheckBox1->isChecked());

    // The test receipt goes to the port as typed, not yet saved.
    const QString port = QDir(f.t.dir()).filePath(QStringLiteral("pos.txt"));
    w.ComboBox1->setCurrentText(port);
    w.Edit1->setText(QStringLiteral("测试小票 ABC"));
    // Button3 prints to the combo box text without saving it, and its bytes match the reference
    // test receipt.
    w.Button3->click();
    EXPECT_EQ(contentOf(port), expected("test-receipt.bin"));
    EXPECT_EQ(prompt.messages, QStringList());
    // Printing again would replace the file: asked first; No leaves it.
    writeFile(port, "keep me");
    prompt.answers << false;
    // The file now has content, so the replaceQuestion text is asked. Answering No leaves the file
    // untouched.
    w.Button3->click();
    EXPECT_EQ(contentOf(port), QByteArray("keep me"));
    EXPECT_EQ(prompt.messages, QStringList{receipt::replaceQuestion(port)});
    prompt.messages.clear();
    w.ComboBox1->setCurrentText(QStringLiteral("/dev/full"));
    // /dev/full accepts no bytes, so printing reports 失败!.
    w.Button3->click();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("失败!")});
    prompt.messages.clear();

    // The settings file and the database are never a port.
    for (const QString& own : {f.state.settingsPath, f.t.location().path}) {
        if (own.isEmpty())
            continue; // the server has no database file
        w.ComboBox1->setCurrentText(own);
        // Saving and printing each refuse these ports with one message, two in all. PosPort stays
        // LPT1, and the 管理员 table still has its one row.
        w.Button1->click();
        w.Button3->click();
        EXPECT_EQ(prompt.messages.size(), 2);
        prompt.messages.clear();
    }
    EXPECT_EQ(f.state.PosPort, QStringLiteral("LPT1"));
    EXPECT_EQ(f.number(QStringLiteral("select count(*) from 管理员")), 1);

    w.CheckBox1->setChecked(true);
    w.ComboBox1->setCurrentText(QStringLiteral("COM3"));
    // Saving writes PosPort and JieChuHouDaYin "1" under PosPrt, updates state, and keeps the
    // existing part1 softname entry.
    w.Button1->click();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("修改完毕,重启软件后生效!")});
    EXPECT_EQ(f.state.PosPort, QStringLiteral("COM3"));
    EXPECT_EQ(f.state.JieChuHouDaYin, QStringLiteral("1"));
    IniFile ini(f.state.settingsPath);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.value(QStringLiteral("PosPrt"), QStringLiteral("PosPort"), {}), QStringLiteral("COM3"));
    EXPECT_EQ(ini.value(QStringLiteral("PosPrt"), QStringLiteral("JieChuHouDaYin"), {}), QStringLiteral("1"));
    EXPECT_EQ(ini.value(QStringLiteral("part1"), QStringLiteral("softname"), {}), QStringLiteral("图书管理系统"));

    // Unticked saves "0": the next lending window opens unticked.
    TPosPrtSetFm again(f.db(), f.state, f.clock);
    EXPECT_TRUE(again.CheckBox1->isChecked());
    again.CheckBox1->setChecked(false);
    again.Button1->click();
    EXPECT_EQ(f.state.JieChuHouDaYin, QStringLiteral("0"));
    // A lending window built after the "0" save starts with CheckBox1 unticked.
    TBkBorrowFm lending(f.db(), f.state, f.clock, f.registry);
    EXPECT_FALSE(lending.CheckBox1->isChecked());
}

// The receipt lists the items whose loans were stored, and a receipt that
// cannot be printed never undoes or stops the lending.
TEST(ReceiptPrinter, LendingReceiptListsOnlyWhatWasLent)
{
    test::LendingFixture f;
    f.clock.set(kPrinted);
    f.state.settingsPath = QDir(f.t.dir()).filePath(QStringLiteral("de.ini"));
    f.state.PosPort = QDir(f.t.dir()).filePath(QStringLiteral("pos.txt"));
    f.reader(QStringLiteral("R1"));
    f.item(QStringLiteral("B1"), 1);
    f.item(QStringLiteral("B2"), 1);
    f.item(QStringLiteral("B3"), 1);
    f.db().execute(QStringLiteral("update 图书 set 名称 = ? where 编号 = 'B1'"), {QStringLiteral("西游记")});
    f.db().execute(QStringLiteral("update 图书 set 名称 = ? where 编号 = 'B3'"), {QStringLiteral("红楼梦")});
    ScriptedPrompt prompt;
    // Each call builds a fresh lending window, ticks print-after-lending, loads R1 and adds items
    // with Button7. The window is destroyed when the call returns.
    auto lendAll = [&](const QStringList& items) {
        TBkBorrowFm w(f.db(), f.state, f.clock, f.registry);
        w.CheckBox1->setChecked(true);
        w.Edit1->setText(QStringLiteral("R1"));
        QTest::keyClick(w.Edit1, Qt::Key_Return);
        for (const QString& no : items) {
            w.Edit2->setText(no);
            w.Button7->click();
        }
        // Another desk takes B2 meanwhile.
        f.db().execute(QStringLiteral("update 图书 set 数量 = 0 where 编号 = 'B2'"));
        // B2 is pending but has no stock at lending time, so it is left out of both the loans and
        // the receipt.
        w.Button1->click();
    };
    lendAll({QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3")});
    // Only 西游记 (B1) and 红楼梦 (B3) are printed. The library name and operator come from the fixture.
    EXPECT_EQ(contentOf(f.state.PosPort),
              receipt::lendingReceipt(QStringLiteral("实验中学图书馆"), {QStringLiteral("西游记"), QStringLiteral("红楼梦")},
                                      kPrinted, QStringLiteral("管理员甲")));
    EXPECT_EQ(prompt.messages, (QStringList{QStringLiteral("以下物品没有借出:\nB2: 数量不足."), QStringLiteral("借阅完毕!")}));
    prompt.messages.clear();

    // A port that takes nothing: the loan stays, the operator is told.
    f.db().execute(QStringLiteral("update 图书 set 数量 = 1"));
    f.state.PosPort = QStringLiteral("/dev/full");
    lendAll({QStringLiteral("B1")});
    ASSERT_EQ(prompt.messages.size(), 2);
    EXPECT_TRUE(prompt.messages[0].startsWith(QStringLiteral("小票没有打印: ")));
    EXPECT_EQ(prompt.messages[1], QStringLiteral("借阅完毕!"));
    // Two B1 loans: one from the first call and one from this call, stored despite the print
    // failure.
    EXPECT_EQ(f.number(QStringLiteral("select count(*) from 借出记录 where 编号 = 'B1'")), 2);
    prompt.messages.clear();

    // The database as the port: refused, and lending goes on.
    if (!f.t.location().path.isEmpty()) {
        // checkPort refuses the database path, yet B3's second loan is still stored.
        f.state.PosPort = f.t.location().path;
        lendAll({QStringLiteral("B3")});
        ASSERT_EQ(prompt.messages.size(), 2);
        EXPECT_TRUE(prompt.messages[0].startsWith(QStringLiteral("小票没有打印: ")));
        EXPECT_EQ(f.number(QStringLiteral("select count(*) from 借出记录 where 编号 = 'B3'")), 2);
    }
}
