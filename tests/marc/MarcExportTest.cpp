/*
 * Tests the MARC export of books by reading the files back: readMarc must recover every exported
 * value in both GBK and UTF-8, and the external yaz-marcdump tool must parse the output without
 * error. addBook fills every exported column with fixed values apart from number, title, price and
 * pages, so the tests vary only those four.
 */
#include "db/Money.h"
#include "marc/MarcExport.h"
#include "marc/MarcRecords.h"
#include "support/TestDb.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shelvar;
using namespace shelvar::marc;
using shelvar::test::TestDb;

namespace {

void addBook(Db& db, const QString& no, const QString& title, const QVariant& price, const QString& pages)
{
    db.execute(QStringLiteral("insert into 图书(编号, 条形码, isbn, 名称, 作者, 出版社, 出版时间, 页数, 附件, 简介, 分类, 分类号, 价格) "
                              "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {no, QStringLiteral("9787010000001"), QStringLiteral("978-7-01-000000-1"), title, QStringLiteral("张三主编"),
                QStringLiteral("人民出版社"), QStringLiteral("2010.5"), pages, QStringLiteral("光盘1张"),
                QStringLiteral("本书介绍数据库的原理;\n共十二章。"), QStringLiteral("数据库"), QStringLiteral("TP311.13"), price});
}

} // namespace

TEST(MarcExport, ExportedBooksReadBackWithEveryExportedValue)
{
    TestDb t;
    // Money::fromUnits(250000) reads back as 25.00 and 125000 as 12.50, so one yuan is 10000
    // units.
    addBook(t.db(), QStringLiteral("B1"), QStringLiteral("数据库原理"), QVariant::fromValue(Money::fromUnits(250000)),
            QStringLiteral("235"));
    // A title with $ and double quotes must come back unchanged, and a page count already ending
    // in 页 keeps a single 页.
    addBook(t.db(), QStringLiteral("B2"), QStringLiteral("C$ 编程 \"入门\""), QVariant::fromValue(Money::fromUnits(125000)),
            QStringLiteral("88页"));
    // A null price and empty pages must read back empty, not as 0.00 or a bare 页.
    addBook(t.db(), QStringLiteral("B3"), QStringLiteral("没有价格的书"), QVariant(), QString());
    QTemporaryDir dir;
    for (const bool utf8 : {false, true}) {
        const QString path = dir.filePath(utf8 ? QStringLiteral("utf8.iso") : QStringLiteral("gbk.iso"));
        // exportBooks returns the number of records written, here all three rows of the query.
        EXPECT_EQ(exportBooks(t.db(), QStringLiteral("select * from 图书 order by 编号"), {}, path, utf8), 3);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const MarcFile read = readMarc(f.readAll());
        ASSERT_TRUE(read.skipped.isEmpty());
        ASSERT_EQ(read.books.size(), 3);
        const BookPreview& b = read.books[0];
        // The bare page count 235 reads back as 235页.
        EXPECT_EQ(b.values(), (QStringList{"数据库原理", "张三主编", "978-7-01-000000-1", "25.00", "", "人民出版社", "2010.5",
                                           "235页", "", "光盘1张", "TP311.13", "数据库", "本书介绍数据库的原理;\n共十二章。"}))
            << utf8;
        EXPECT_EQ(read.books[1].名称, QStringLiteral("C$ 编程 \"入门\""));
        EXPECT_EQ(read.books[1].价格, QStringLiteral("12.50"));
        EXPECT_EQ(read.books[1].页数, QStringLiteral("88页"));
        EXPECT_EQ(read.books[2].价格, QString());
        EXPECT_EQ(read.books[2].页数, QString());
    }
    // The records follow the list's order, whatever it is.
    const QString path = dir.filePath(QStringLiteral("desc.iso"));
    // The bound value excludes B2 and the order is descending, so B3 comes before B1.
    exportBooks(t.db(), QStringLiteral("select * from 图书 where 编号 <> ? order by 编号 desc"), {QStringLiteral("B2")}, path, false);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const MarcFile read = readMarc(f.readAll());
    ASSERT_EQ(read.books.size(), 2);
    EXPECT_EQ(read.books[0].名称, QStringLiteral("没有价格的书"));
    EXPECT_EQ(read.books[1].名称, QStringLiteral("数据库原理"));
}

TEST(MarcExport, YazMarcdumpReadsTheFileWithoutAnError)
{
    const QString yaz = QStandardPaths::findExecutable(QStringLiteral("yaz-marcdump"));
    if (yaz.isEmpty()) {
        // On CI a missing tool fails the test instead of skipping it.
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "yaz-marcdump (Debian yaz) is installed by scripts/install-deps.sh";
        GTEST_SKIP() << "yaz-marcdump is not installed";
    }
    TestDb t;
    // Twenty books, with prices of i*1000 units and pages of i*10, both 0 for B0.
    for (int i = 0; i < 20; ++i)
        addBook(t.db(), QStringLiteral("B%1").arg(i), QStringLiteral("书名%1").arg(i), QVariant::fromValue(Money::fromUnits(i * 1000)),
                QString::number(i * 10));
    QTemporaryDir dir;
    for (const bool utf8 : {false, true}) {
        const QString path = dir.filePath(QStringLiteral("books.iso"));
        exportBooks(t.db(), QStringLiteral("select * from 图书 order by 编号"), {}, path, utf8);
        QProcess p;
        // The tool is told the file's encoding with -f, converts to UTF-8 with -t, and prints line
        // output.
        p.start(yaz, {QStringLiteral("-f"), utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GBK"), QStringLiteral("-t"),
                      QStringLiteral("UTF-8"), QStringLiteral("-o"), QStringLiteral("line"), path});
        ASSERT_TRUE(p.waitForFinished(20000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << qPrintable(QString::fromUtf8(p.readAllStandardError()));
        // Each of the 20 records prints its 001 field on its own line, and the title 书名7 appears
        // as a $a subfield.
        EXPECT_EQ(out.count(QStringLiteral("\n001 ")), 20) << qPrintable(out.left(400));
        EXPECT_TRUE(out.contains(QStringLiteral("$a 书名7"))) << qPrintable(out.left(400));
    }
}
