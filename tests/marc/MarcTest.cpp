/*
 * Exercises the CNMARC import. readMarc splits a file into BookPreview rows and SkippedRecord
 * entries, and startValue checks the running-number start. The TInMarcFm window is driven through
 * its buttons against a test database. Its flow is: choose a file with Button1, which a scripted
 * prompt answers; read it with Button2 into ListView1; then insert with Button3, numbering books
 * from the start value in Edit1 and reporting in Memo1 and Edit2. worked() is the reference record
 * whose every column is known, and the other records are built by editing it.
 */
#include "config/LoginState.h"
#include "db/Gbk.h"
#include "marc/InMarcUt.h"
#include "marc/MarcImport.h"
#include "marc/MarcRecords.h"
#include "marc/MarcWriter.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDb.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shelvar;
using namespace shelvar::marc;
using shelvar::test::TestDb;

namespace {

struct Field {
    const char* tag;
    QString data; // "^" stands for the subfield mark
};

// One record; "^" in the test's text stands for the subfield mark.
QByteArray record(const QList<Field>& fields, bool utf8 = false)
{
    QList<MarcField> marc;
    for (const Field& f : fields)
        marc.append({QString::fromLatin1(f.tag), QString(f.data).replace(QLatin1Char('^'), QChar(0x1F))});
    // utf8 selects isoRecord's UTF-8 output. Otherwise the record comes in the encoding that the
    // later tests call the GBK record, which readMarc must also decode.
    return isoRecord(marc, utf8);
}

QList<Field> worked()
{
    // Field 200 sits at index 1, which threeBooks() overwrites to vary the title and author.
    return {{"010", QStringLiteral("  ^a7-5600-1234-5^dCNY25.00")},
            {"200", QStringLiteral("1 ^a数据库原理^f张三主编")},
            {"210", QStringLiteral("  ^a北京^c人民出版社^d2010")},
            {"215", QStringLiteral("  ^a235页^c图^d26cm")},
            {"606", QStringLiteral("0 ^a数据库")},
            {"690", QStringLiteral("  ^aTP311.13^v4")},
            {"330", QStringLiteral("  ^a本书介绍数据库的原理。")}};
}

} // namespace

TEST(MarcRecords, WorkedRecordPreviewsEveryColumn)
{
    const MarcFile f = readMarc(record(worked()));
    ASSERT_EQ(f.books.size(), 1);
    EXPECT_TRUE(f.skipped.isEmpty());
    // Thirteen values in caption order. The one empty value is a column that worked() gives no
    // data for.
    EXPECT_EQ(f.books[0].values(),
              (QStringList{"数据库原理", "张三主编", "7-5600-1234-5", "25.00", "北京", "人民出版社", "2010", "235页", "26cm",
                           "", "TP311.13", "数据库", "本书介绍数据库的原理。"}));
}

TEST(MarcRecords, SubfieldsAndRepeatedTags)
{
    struct Case {
        const char* what;
        QList<QList<Field>> records;
        int book;
        const char* column;
        const char* expected;
    };
    // The repeated-010 cases show that fields merge per column: a later 010 replaces the isbn, but
    // its missing price doesn't clear the earlier one. The summary case checks that nothing
    // carries from one record into the next.
    const Case cases[] = {
        {"a last subfield reads to the end of its field", {{{"200", QStringLiteral("1 ^a数据库原理")}}}, 0, "名称", "数据库原理"},
        {"an isbn alone in its field", {{{"010", QStringLiteral("  ^a7-5600-1234-5")}}}, 0, "isbn", "7-5600-1234-5"},
        {"a dollar sign inside the data stays", {{{"200", QStringLiteral("1 ^aC$ 编程^f李四")}}}, 0, "名称", "C$ 编程"},
        {"a second 010 without price keeps the first price",
         {{{"010", QStringLiteral("  ^a111^dCNY25.00")}, {"010", QStringLiteral("  ^a222")}}}, 0, "价格", "25.00"},
        {"the last 010 gives the isbn",
         {{{"010", QStringLiteral("  ^a111^dCNY25.00")}, {"010", QStringLiteral("  ^a222")}}}, 0, "isbn", "222"},
        {"a summary does not carry into the next record",
         {worked(), {{"200", QStringLiteral("1 ^a第二本")}}}, 1, "提要", ""},
        {"pages without 页 are empty", {{{"215", QStringLiteral("  ^axii, 235 p.^d26cm")}}}, 0, "页数", ""},
        {"a price without a point keeps its digits", {{{"010", QStringLiteral("  ^a1^dCNY25")}}}, 0, "价格", "25"},
        {"the attachment reads to the end", {{{"215", QStringLiteral("  ^a1页^e光盘1张")}}}, 0, "附件", "光盘1张"},
    };
    for (const Case& c : cases) {
        QByteArray file;
        for (const QList<Field>& r : c.records)
            file += record(r) + "\r\n";
        const MarcFile f = readMarc(file);
        ASSERT_GT(f.books.size(), c.book) << c.what;
        const int column = int(BookPreview::captions().indexOf(QString::fromUtf8(c.column)));
        EXPECT_EQ(f.books[c.book].values()[column], QString::fromUtf8(c.expected)) << c.what;
    }
}

TEST(MarcRecords, MalformedRecordsAreSkippedWithTheirLinesAndTheRestReads)
{
    const QByteArray good = record(worked());
    // This is shorter than the 24-byte leader, so not even the record length can be trusted.
    QByteArray shortLeader = "00012nam";
    QByteArray badLength = good;
    // Byte 2 lies inside the five-digit record length, so the length no longer parses as a number.
    badLength[2] = 'x';
    QByteArray badBase = good;
    // Offset 12 holds the five-digit base address of data; 99999 points past the end of the
    // record.
    badBase.replace(12, 5, "99999");
    QByteArray badDirectory = good;
    // Moving the base address 5 bytes earlier makes it cut into the directory, so the directory no
    // longer ends where the data begins.
    badDirectory.replace(12, 5, QByteArray::number(good.mid(12, 5).toInt() - 5).rightJustified(5, '0'));
    // The separators mix LF, CRLF and a lone CR, and each of them must count as a line break.
    const QByteArray file = good + "\n" + shortLeader + "\n" + badLength + "\r\n" + badBase + "\r" + badDirectory +
                            "\n" + good + "\n";
    const MarcFile f = readMarc(file);
    EXPECT_EQ(f.books.size(), 2);
    ASSERT_EQ(f.skipped.size(), 4);
    QList<qint64> lines;
    for (const SkippedRecord& s : f.skipped)
        lines << s.line;
    EXPECT_EQ(lines, (QList<qint64>{2, 3, 4, 5}));
}

TEST(MarcRecords, RecordsWithoutLineBreaksAndUtf8Records)
{
    const QByteArray gbkRecord = record(worked());
    const QByteArray utf8Record = record(worked(), true);
    // With no separators at all, readMarc must split the back-to-back records and decode each one
    // in its own encoding.
    const MarcFile f = readMarc(gbkRecord + utf8Record + gbkRecord);
    ASSERT_EQ(f.books.size(), 3);
    for (const BookPreview& b : f.books)
        EXPECT_EQ(b.values(), f.books[0].values());
    // The UTF-8 record in the middle must give the same Chinese author as the GBK ones.
    EXPECT_EQ(f.books[1].作者, QStringLiteral("张三主编"));
}

TEST(MarcRecords, RunningNumberStartValues)
{
    // The second argument is how many books get numbers. Start 2147483644 plus 3 reaches exactly
    // 2147483647, the largest int, while 2147483645 plus 3 would pass it. Surrounding spaces are
    // trimmed. Text, empty input, or a value beyond int gives nullopt even when the count is 0.
    EXPECT_EQ(startValue(QStringLiteral(" 100 "), 3), 100);
    EXPECT_EQ(startValue(QStringLiteral("abc"), 3), std::nullopt);
    EXPECT_EQ(startValue(QStringLiteral(""), 3), std::nullopt);
    EXPECT_EQ(startValue(QStringLiteral("2147483644"), 3), 2147483644);
    EXPECT_EQ(startValue(QStringLiteral("2147483645"), 3), std::nullopt);
    EXPECT_EQ(startValue(QStringLiteral("99999999999"), 0), std::nullopt);
}

namespace {

// Bundles the database, the login state, a fixed clock and a scripted prompt so that the window
// runs without real dialogs. The admin name set here is what the inserted rows must record as 登记人.
struct MarcDesk {
    TestDb t;
    LoginState state;
    FixedClock clock{test::testNow()};
    QTemporaryDir dir;
    test::ScriptedPrompt prompt;
    MarcDesk() { state.currentAdmin = QStringLiteral("管理员甲"); }

    QString writeFile(const QByteArray& bytes)
    {
        // Every call uses the same name, so a second read overwrites the first file.
        const QString path = dir.filePath(QStringLiteral("books.iso"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Chooses the file in the window and reads it.
    void read(TInMarcFm& w, const QByteArray& bytes)
    {
        // The queued text answers the file prompt behind Button1; Button2 then reads the chosen
        // file.
        prompt.texts.enqueue(writeFile(bytes));
        w.Button1->click();
        w.Button2->click();
    }
};

QByteArray threeBooks()
{
    QByteArray file;
    // Three copies of worked() that differ only in field 200, so the titles show the order the
    // books keep in the list and in the numbering.
    for (const char* title : {"甲书", "乙书", "丙书"}) {
        QList<Field> fields = worked();
        fields[1].data = QStringLiteral("1 ^a%1^f作者").arg(QString::fromUtf8(title));
        file += record(fields) + "\r\n";
    }
    return file;
}

} // namespace

TEST(MarcImport, ThreeRecordsBecomeBooks101To103)
{
    MarcDesk d;
    TInMarcFm w(d.t.db(), d.state, d.clock, nullptr);
    // Reading is off until a file is chosen, and it is off again once the file has been read.
    EXPECT_FALSE(w.Button2->isEnabled());
    d.read(w, threeBooks());
    // Traced with the fixed clock at 09:30:00 on the 14th of the third month: seconds 00, month 3,
    // day 14.
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("00314")); // seconds, month, day of the moment the file was chosen
    EXPECT_EQ(w.Label1->text(), QStringLiteral("已导入:3"));
    EXPECT_EQ(w.ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(0), QStringLiteral("甲书"));
    EXPECT_FALSE(w.Button2->isEnabled());

    // The leading space is accepted, and the three books take 101, 102 and 103, one past the
    // start.
    w.Edit1->setText(QStringLiteral(" 100"));
    w.Button3->click();
    const auto rows = d.t.db().rows(QStringLiteral("select 编号, 名称, 条形码, 价格, 页数, 数量, 状态, 物品级别, 登记人, 入库时间, 作者, 分类 "
                                                   "from 图书 order by 编号"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("101"));
    EXPECT_EQ(rows[2][0].toString(), QStringLiteral("103"));
    EXPECT_EQ(rows[1][1].toString(), QStringLiteral("乙书"));
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("7-5600-1234-5"));
    // The price comes from CNY25.00, is stored as money and prints as 25.
    EXPECT_EQ(Money::fromVariant(rows[0][3]).toString(), QStringLiteral("25"));
    EXPECT_EQ(rows[0][4].toString(), QStringLiteral("235页"));
    EXPECT_EQ(rows[0][5].toInt(), 1);
    EXPECT_EQ(rows[0][6].toString(), QStringLiteral("正常"));
    EXPECT_EQ(rows[0][7].toString(), QStringLiteral("普通"));
    EXPECT_EQ(rows[0][8].toString(), QStringLiteral("管理员甲"));
    // 入库时间 is midnight of the clock's day, not the full moment.
    EXPECT_EQ(Db::toDateTime(rows[0][9]), QDateTime(test::testNow().date(), QTime(0, 0)));
    EXPECT_EQ(rows[0][10].toString(), QStringLiteral("作者"));
    EXPECT_EQ(rows[0][11].toString(), QStringLiteral("数据库"));
    EXPECT_TRUE(w.Memo1->toPlainText().endsWith(QStringLiteral("成功导入了3行\n导入失败了0行")));
    EXPECT_EQ(d.prompt.messages.last(), QStringLiteral("完成!"));
    EXPECT_TRUE(w.Label12->text().startsWith(QStringLiteral("时间:")));
    // Button3 is off after a finished import.
    EXPECT_FALSE(w.Button3->isEnabled());
}

TEST(MarcImport, BadStartValuesInsertNothingAndAFailedRowIsListed)
{
    MarcDesk d;
    TInMarcFm w(d.t.db(), d.state, d.clock, nullptr);
    d.read(w, threeBooks());
    // abc is not a number, and 2147483646 plus three books would pass the largest int. Both insert
    // nothing, but only abc gets the not-a-number message.
    for (const char* start : {"abc", "2147483646"}) {
        d.prompt.messages.clear();
        w.Edit1->setText(QString::fromUtf8(start));
        w.Button3->click();
        ASSERT_EQ(d.prompt.messages.size(), 1) << start;
        EXPECT_EQ(d.prompt.messages[0] == QStringLiteral("请输入合法的数字！"), QByteArray(start) == "abc") << start;
        EXPECT_EQ(d.t.db().scalar(QStringLiteral("select count(*) from 图书")).toInt(), 0);
    }

    // 102 is taken: that row fails with the database's reason, the others go in.
    d.t.db().execute(QStringLiteral("insert into 图书(编号, 名称) values ('102', '旧书')"));
    w.Edit1->setText(QStringLiteral("100"));
    w.Button3->click();
    EXPECT_EQ(d.t.db().scalar(QStringLiteral("select count(*) from 图书")).toInt(), 3);
    EXPECT_EQ(d.t.db().scalar(QStringLiteral("select 名称 from 图书 where 编号 = '102'")).toString(), QStringLiteral("旧书"));
    const QString memo = w.Memo1->toPlainText();
    // The memo lists the failed row with its isbn and title, then the totals.
    EXPECT_TRUE(memo.contains(QStringLiteral("1 7-5600-1234-5 乙书"))) << qPrintable(memo);
    EXPECT_TRUE(memo.endsWith(QStringLiteral("成功导入了2行\n导入失败了1行"))) << qPrintable(memo);
    // Edit2 keeps the failing insert statement, which names 102.
    EXPECT_TRUE(w.Edit2->text().contains(QStringLiteral("102"))) << qPrintable(w.Edit2->text());
    EXPECT_TRUE(w.Edit2->text().startsWith(QStringLiteral("insert into 图书(编号,条形码,名称"))) << qPrintable(w.Edit2->text());
}

TEST(MarcImport, SkippedRecordsAreListedAndTheDatabaseFileIsNeverRead)
{
    MarcDesk d;
    TInMarcFm w(d.t.db(), d.state, d.clock, nullptr);
    // A trailing line that isn't a record is skipped and listed in the memo by its line number, 2.
    d.read(w, record(worked()) + "\nnot a record at all\n");
    EXPECT_EQ(w.ListView1->topLevelItemCount(), 1);
    EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("第2行"))) << qPrintable(w.Memo1->toPlainText());

    // Only the embedded engine keeps its database as a file that could be picked here.
    if (!TestDb::onPostgres()) {
        // The open database chosen as a MARC file is refused before it is opened.
        d.prompt.messages.clear();
        d.prompt.texts.enqueue(d.t.location().path);
        w.Button1->click();
        EXPECT_EQ(d.prompt.messages, QStringList{"打开文件失败！"});
        EXPECT_FALSE(w.Button2->isEnabled());
    }
}
