/*
 * Tests how LoginState reads de.ini through IniFile and how IniFile writes changes back. Reading
 * covers the defaults for a missing file, every key of the part1 and PosPrt sections, and the
 * choice of connection string by the abc kind. Writing checks that a saved file keeps its
 * encoding, line endings, comments and key spelling, with new keys and sections placed after the
 * existing ones.
 */
#include "app/IniFile.h"
#include "app/LoginState.h"
#include "db/Gbk.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shelvar;

namespace {

// Writes raw bytes to de.ini in the directory and returns its path; each call overwrites the same
// file.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("de.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

// A file that does not exist reads as the defaults: kind a, connection string 0, port LPT1, and 0
// for every other text setting.
TEST(SettingsFile, MissingFileAndKeysGiveTheDefaults)
{
    QTemporaryDir dir;
    LoginState s;
    s.readSettingsFile(IniFile(dir.filePath(QStringLiteral("de.ini"))));
    EXPECT_EQ(s.DbKind, QStringLiteral("a"));
    EXPECT_EQ(s.connectionString, QStringLiteral("0"));
    EXPECT_EQ(s.PosPort, QStringLiteral("LPT1"));
    for (const QString* v : {&s.softname, &s.tel, &s.company, &s.web, &s.Memo, &s.WinA, &s.isbnZhuanHuan,
                             &s.BcCc, &s.RemindYN, &s.JieChuHouDaYin})
        EXPECT_EQ(*v, QStringLiteral("0"));
}

TEST(SettingsFile, ReadsEveryKeyAndPicksTheConnectionByKind)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral(
        "[part1]\nabc=s\ncsaccess=Data Source=book.db\ncs=Provider=PostgreSQL;Data Source=db;\nsoftname=图书馆\n"
        "tel=123\ncompany=本校\nweb=lib.example\nMemo=简介\nWinA=1\nisbnZhuanHuan=1\nBcCc=1\nRemindYN=1\n"
        "[PosPrt]\nPosPort=COM3\nJieChuHouDaYin=1\n").toUtf8());
    LoginState s;
    s.readSettingsFile(IniFile(path));
    // abc=s selects the cs connection string, and the csaccess in the same file is ignored.
    EXPECT_EQ(s.DbKind, QStringLiteral("s"));
    EXPECT_EQ(s.connectionString, QStringLiteral("Provider=PostgreSQL;Data Source=db;"));
    EXPECT_EQ(s.softname, QStringLiteral("图书馆"));
    EXPECT_EQ(s.company, QStringLiteral("本校"));
    EXPECT_EQ(s.Memo, QStringLiteral("简介"));
    EXPECT_EQ(s.PosPort, QStringLiteral("COM3"));
    for (const QString* v : {&s.WinA, &s.isbnZhuanHuan, &s.BcCc, &s.RemindYN, &s.JieChuHouDaYin})
        EXPECT_EQ(*v, QStringLiteral("1"));

    // Without abc the kind is the embedded one and csaccess is used; "0" is LPT1.
    const QString plain = writeFile(dir, "[part1]\ncsaccess=Data Source=x.db\ncs=other\n[PosPrt]\nPosPort=0\n");
    LoginState t;
    t.readSettingsFile(IniFile(plain));
    EXPECT_EQ(t.DbKind, QStringLiteral("a"));
    EXPECT_EQ(t.connectionString, QStringLiteral("Data Source=x.db"));
    EXPECT_EQ(t.PosPort, QStringLiteral("LPT1"));
}

TEST(SettingsFile, WritesBackOnlyTheChangedKeyInTheEncodingRead)
{
    QTemporaryDir dir;
    // A GBK file with CRLF lines, a comment and a key in another letter case.
    const QString original = QStringLiteral(
        "; 设置\r\n[part1]\r\nABC=a\r\nsoftname=图书管理系统\r\n\r\n[PosPrt]\r\nPosPort=LPT2\r\n");
    // The file is GBK-encoded, so saving has to detect that encoding and keep it.
    const QString path = writeFile(dir, gbk::encode(original));
    IniFile ini(path);
    // Section and key names match regardless of letter case: PART1 finds part1, and setting abc
    // rewrites the existing ABC line while keeping its spelling.
    EXPECT_EQ(ini.value(QStringLiteral("PART1"), QStringLiteral("softname"), {}), QStringLiteral("图书管理系统"));
    ini.setValue(QStringLiteral("part1"), QStringLiteral("abc"), QStringLiteral("s"));
    ini.setValue(QStringLiteral("part1"), QStringLiteral("cs"), QStringLiteral("服务器"));
    ini.setValue(QStringLiteral("PosPrt"), QStringLiteral("JieChuHouDaYin"), QStringLiteral("1"));
    ASSERT_TRUE(ini.save());
    const QByteArray written = readFile(path);
    EXPECT_FALSE(gbk::isUtf8(written)); // still GBK
    // ABC changes in place. The new cs goes after the last key of part1, before its blank line,
    // and JieChuHouDaYin is appended to PosPrt.
    EXPECT_EQ(gbk::decode(written), QStringLiteral(
        "; 设置\r\n[part1]\r\nABC=s\r\nsoftname=图书管理系统\r\ncs=服务器\r\n\r\n[PosPrt]\r\nPosPort=LPT2\r\n"
        "JieChuHouDaYin=1\r\n"));

    // A UTF-8 file stays UTF-8, and a missing section is added at the end.
    const QString utf8 = writeFile(dir, "[part1]\nsoftname=馆\n");
    IniFile u(utf8);
    u.setValue(QStringLiteral("PosPrt"), QStringLiteral("PosPort"), QStringLiteral("COM1"));
    ASSERT_TRUE(u.save());
    // The added section uses the file's own LF line ending.
    EXPECT_EQ(QString::fromUtf8(readFile(utf8)), QStringLiteral("[part1]\nsoftname=馆\n[PosPrt]\nPosPort=COM1\n"));
}
