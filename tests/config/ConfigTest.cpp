/*
 * Tests the settings layer: LoginState::readSettingsFile fills its fields from an IniFile, IniFile
 * reads and rewrites a file in the encoding it found, and ConfiguredDatabase::resolve turns a kind
 * and a connection string into a location to open or a problem text. Each test writes raw bytes
 * into a QTemporaryDir with writeFile and reads them back through IniFile or readFile. gbk::encode
 * and gbk::decode build GBK input and read GBK output, and gbk::isUtf8 checks which encoding save
 * chose.
 */
#include "config/ConfiguredDatabase.h"
#include "config/IniFile.h"
#include "config/LoginState.h"
#include "db/Gbk.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shelvar;

namespace {

// Every call with the same dir writes the same de.ini, so a second call in one test replaces the
// first file's content even though both returned paths are kept.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("de.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Returns the raw bytes, not decoded text, so a test can check the encoding save used as well as
// the content.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

// Nothing is written, so IniFile reads a missing file and every field must fall back: kind "a",
// "0" for the connection string and each text field, and LPT1 for PosPort.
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
    // abc=s is what makes connectionString come from cs rather than csaccess, as the check on
    // connectionString below shows.
    const QString path = writeFile(dir, QStringLiteral(
        "[part1]\nabc=s\ncsaccess=Data Source=book.db\ncs=Provider=PostgreSQL;Data Source=db;\nsoftname=图书馆\n"
        "tel=123\ncompany=本校\nweb=lib.example\nMemo=简介\nWinA=1\nisbnZhuanHuan=1\nBcCc=1\nRemindYN=1\n"
        "[PosPrt]\nPosPort=COM3\nJieChuHouDaYin=1\n").toUtf8());
    LoginState s;
    s.readSettingsFile(IniFile(path));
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
    // A fresh LoginState, so none of the values read into s can leak into these checks.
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
    const QString path = writeFile(dir, gbk::encode(original));
    // IniFile keeps the file's own lines, so after save the comment, the blank line, the CRLF
    // endings and the key spelled ABC are expected back unchanged, and only changed or new keys
    // differ.
    IniFile ini(path);
    // Section lookup ignores letter case: PART1 finds [part1].
    EXPECT_EQ(ini.value(QStringLiteral("PART1"), QStringLiteral("softname"), {}), QStringLiteral("图书管理系统"));
    // abc matches the existing ABC line, which is rewritten in place and keeps its spelling ABC in
    // the output.
    ini.setValue(QStringLiteral("part1"), QStringLiteral("abc"), QStringLiteral("s"));
    // cs is new in [part1], so it is expected after that section's last key and before the blank
    // line that closes it.
    ini.setValue(QStringLiteral("part1"), QStringLiteral("cs"), QStringLiteral("服务器"));
    // A new key in the last section, [PosPrt], is expected after PosPort, at the end of the file.
    ini.setValue(QStringLiteral("PosPrt"), QStringLiteral("JieChuHouDaYin"), QStringLiteral("1"));
    ASSERT_TRUE(ini.save());
    const QByteArray written = readFile(path);
    EXPECT_FALSE(gbk::isUtf8(written)); // still GBK
    EXPECT_EQ(gbk::decode(written), QStringLiteral(
        "; 设置\r\n[part1]\r\nABC=s\r\nsoftname=图书管理系统\r\ncs=服务器\r\n\r\n[PosPrt]\r\nPosPort=LPT2\r\n"
        "JieChuHouDaYin=1\r\n"));

    // A UTF-8 file stays UTF-8, and a missing section is added at the end.
    const QString utf8 = writeFile(dir, "[part1]\nsoftname=馆\n");
    IniFile u(utf8);
    u.setValue(QStringLiteral("PosPrt"), QStringLiteral("PosPort"), QStringLiteral("COM1"));
    ASSERT_TRUE(u.save());
    // The new section takes the LF endings of the rest of the file, not CRLF.
    EXPECT_EQ(QString::fromUtf8(readFile(utf8)), QStringLiteral("[part1]\nsoftname=馆\n[PosPrt]\nPosPort=COM1\n"));
}

// Which encoding a de.ini is read in: the bytes someone wrote, decoded as they meant them.
TEST(SettingsFile, EncodingIsDecidedByWhatTheBytesSay)
{
    QTemporaryDir dir;
    // name labels the trace, bytes is the file, key is looked up in [part1], expected is its
    // decoded value, and gbk says whether save must keep the file out of UTF-8.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* key;
        QString expected;
        bool gbk;
    };
    // A UTF-8 line with Chinese text, placed after the stray-byte comments so those files are
    // mostly real UTF-8 with one lone Latin-1 byte.
    const QByteArray utf8Path = QStringLiteral("csaccess=Data Source=/srv/图书/book.db\r\n").toUtf8();
    const Case cases[] = {
        // 小学 in GBK is also valid UTF-8 ("Сѧ").
        {"gbk that is valid utf-8", gbk::encode(QStringLiteral("[part1]\r\nsoftname=小学\r\n")), "softname",
         QStringLiteral("小学"), true},
        {"gbk", gbk::encode(QStringLiteral("; 图书管理系统\r\n[part1]\r\nsoftname=实验中学图书馆\r\ncompany=某某软件公司\r\n")),
         "company", QStringLiteral("某某软件公司"), true},
        {"utf-8", QStringLiteral("[part1]\nsoftname=小学\n").toUtf8(), "softname", QStringLiteral("小学"), false},
        // A stray Latin-1 byte in a comment: once alone, once followed by a letter (a valid GBK pair).
        {"utf-8, stray byte", "; caf\xE9\r\n[part1]\r\n" + utf8Path, "csaccess",
         QStringLiteral("Data Source=/srv/图书/book.db"), false},
        {"utf-8, stray byte before a letter", "; 5 \xB5m\r\n[part1]\r\n" + utf8Path, "csaccess",
         QStringLiteral("Data Source=/srv/图书/book.db"), false},
        {"double bom", "\xEF\xBB\xBF\xEF\xBB\xBF[part1]\r\nsoftname=" + QStringLiteral("小学").toUtf8() + "\r\n",
         "softname", QStringLiteral("小学"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same de.ini, so no file from an earlier case can affect this
        // one.
        const QString path = writeFile(dir, c.bytes);
        IniFile ini(path);
        EXPECT_EQ(ini.value(QStringLiteral("part1"), QString::fromLatin1(c.key), {}), c.expected);
        // Written back in the encoding read, and every key, old and new, reads back.
        ini.setValue(QStringLiteral("part1"), QStringLiteral("cs"), QStringLiteral("服务器"));
        ASSERT_TRUE(ini.save()) << ini.errorText().toStdString();
        const QByteArray written = readFile(path);
        // isUtf8 being false for the GBK cases and true for the rest checks that save kept the
        // encoding it detected when reading.
        EXPECT_EQ(gbk::isUtf8(written), !c.gbk);
        // Exactly one [part1] means save found the existing section and added cs to it, even in
        // the file that starts with two BOMs.
        EXPECT_EQ(written.count("[part1]"), 1);
        // A new IniFile decides the encoding again from the written bytes, so both the old key and
        // the new cs must survive that second detection.
        IniFile back(path);
        EXPECT_EQ(back.value(QStringLiteral("part1"), QString::fromLatin1(c.key), {}), c.expected);
        EXPECT_EQ(back.value(QStringLiteral("part1"), QStringLiteral("cs"), {}), QStringLiteral("服务器"));
    }
}

TEST(SettingsFile, AKeyThatDoesNotReadBackIsAFailedSave)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, gbk::encode(QStringLiteral("[part1]\r\nsoftname=小学\r\n")));
    IniFile ini(path);
    ini.setValue(QStringLiteral("part1"), QStringLiteral("ServerName"), QStringLiteral("库😀")); // GBK has no emoji
    // save refuses instead of writing a value that would not read back the same, and errorText
    // names the key that failed.
    EXPECT_FALSE(ini.save());
    EXPECT_TRUE(ini.errorText().contains(QStringLiteral("ServerName"))) << ini.errorText().toStdString();
}

// What the login makes of the connection strings de.ini may hold.
TEST(SettingsFile, ConnectionStringsOfEveryOrigin)
{
    struct Case {
        const char* kind;
        const char* cs;
        std::optional<DbEngine> opens; // nullopt: not opened
        const char* problemMentions;   // empty: no problem text (the plain connection failure)
    };
    const Case cases[] = {
        {"a", "Data Source=book.db", DbEngine::Sqlite, ""},
        {"a", "Provider=SQLite;Data Source=book.db", DbEngine::Sqlite, ""},
        {"s", "Provider=PostgreSQL;Password=p;User ID=u;Initial Catalog=d;Data Source=h:5433;", DbEngine::Postgres, ""},
        {"a", "0", std::nullopt, ""},
        {"s", "", std::nullopt, ""},
        {"s", "Provider=SQLOLEDB.1;Password=x;Persist Security Info=True;User ID=sa;Initial Catalog=t;Data Source=LIBSRV;",
         std::nullopt, "LIBSRV"},
        {"s", "Provider=SQLNCLI11;Data Source=.\\SQLEXPRESS;", std::nullopt, "SQLNCLI11"},
        {"a", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=book.mdb", std::nullopt, "book.mdb"},
        {"a", "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=D:\\lib\\book.accdb", std::nullopt, "book.accdb"},
        {"s", "Provider=OraOLEDB.Oracle;Data Source=ORCL", std::nullopt, "OraOLEDB.Oracle"},
        // The kind decides: each key must hold a string of its own kind.
        {"s", "Data Source=book.db", std::nullopt, "abc=s"},
        {"a", "Provider=PostgreSQL;User ID=u;Initial Catalog=d;Data Source=h;", std::nullopt, "csaccess"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cs);
        // resolve gets the kind and string as raw text; a result either has a location whose kind
        // is checked against opens, or none, and its problem text is empty only for the cases with
        // an empty problemMentions.
        const auto r = ConfiguredDatabase::resolve(QString::fromLatin1(c.kind), QString::fromLatin1(c.cs));
        EXPECT_EQ(r.location.has_value(), c.opens.has_value());
        if (r.location && c.opens)
            EXPECT_EQ(r.location->kind, *c.opens);
        // Because contains with an empty needle is true, the next check only tests anything when a
        // fragment is given; this line covers the empty case.
        EXPECT_EQ(r.problem.isEmpty(), *c.problemMentions == 0) << r.problem.toStdString();
        EXPECT_TRUE(r.problem.contains(QString::fromLatin1(c.problemMentions))) << r.problem.toStdString();
    }
    // Whatever names a provider of another program is never taken for a file name.
    EXPECT_EQ(DbLocation::parse(QStringLiteral("Provider=SQLOLEDB.1;Data Source=LIBSRV;")), std::nullopt);
}
