#include "db/DatabaseCopy.h"
#include "db/Money.h"
#include "db/Schema.h"
#include "support/TestDb.h"

#include "BenchData.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::TestDb;

namespace {

// An embedded library with rows of every kind of column.
std::unique_ptr<Db> embeddedLibrary(const QString& path, int books, int loans)
{
    schema::createFile(path);
    auto db = Db::open(DbLocation::sqlite(path));
    db->transact([&] {
        for (int i = 0; i < books; ++i)
            db->execute(QStringLiteral("insert into 图书(编号, 名称, 数量, 价格, 入库时间, 简介) values (?, ?, ?, ?, ?, ?)"),
                        {QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("书'%1\"").arg(i), i % 4,
                         QVariant::fromValue(Money::fromUnits(12345 * (i % 97))), QDateTime(QDate(2024, 1, 1).addDays(i % 300), QTime(9, 30)),
                         i % 5 ? QVariant(QStringLiteral("简介 %1").arg(i)) : QVariant()});
        db->execute(QStringLiteral("insert into 读者库(读者编号, 读者姓名, 卡内金额, pic, 有效期) values (?, ?, ?, ?, ?)"),
                    {QStringLiteral("R1"), QStringLiteral("王五"), QVariant::fromValue(Money::fromUnits(-15001)),
                     QByteArray("\x89PNG\0\x01\xff", 7), QDateTime(QDate(2027, 6, 30), QTime(0, 0))});
        for (int i = 0; i < loans; ++i)
            db->execute(QStringLiteral("insert into 借出记录(读者编号, 编号, 借阅日期, 应还日期, 已还, 罚金, 实际租金) values (?, ?, ?, ?, ?, ?, ?)"),
                        {QStringLiteral("R1"), QStringLiteral("B%1").arg(i % books, 5, 10, QLatin1Char('0')),
                         QDateTime(QDate(2024, 3, 1), QTime(10, 0)).addSecs(i * 61), QDate(2024, 3, 15),
                         i % 3 ? QStringLiteral("是") : QStringLiteral("否"), QVariant::fromValue(Money::fromUnits(i % 7 * 1000)),
                         QVariant::fromValue(Money::fromUnits(1))});
        // Keys with gaps: the copy keeps them, and the server numbers on after the highest.
        db->exec(QStringLiteral("delete from 借出记录 where id % 10 = 3"));
        db->execute(QStringLiteral("update 管理员 set qxadmin = ?, qxdel = ?"), {true, false});
    });
    return db;
}

// One value in one form whatever the engine stored.
QString normalised(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray().toHex());
    const QString text = v.toString();
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return text == QLatin1String("true") ? QStringLiteral("1") : QStringLiteral("0");
    bool number = false;
    text.toDouble(&number);
    if (number)
        return Money::fromVariant(v).toString(); // 12.5 and 12.5000 alike
    if (text.contains(u'-') && text.contains(u':') && Db::toDateTime(v).isValid())
        return Db::toDateTime(v).toString(Qt::ISODate);
    return text;
}

QString rowText(const QSqlQuery& q, int columns)
{
    QStringList values;
    for (int i = 0; i < columns; ++i)
        values << normalised(q.value(i));
    return values.join(u'|');
}

// The key that orders a table's rows; a table not named here is ordered by
// every column in turn (rows alike in all of them are interchangeable).
const std::pair<const char*, const char*> kKeys[] = {{"图书", "编号"}, {"读者库", "读者编号"}, {"借出记录", "id"},
                                                     {"管理员", "AdminName"}};

QString rowOrder(Db& target, const QString& table)
{
    for (const auto& [name, key] : kKeys)
        if (table == QString::fromUtf8(name))
            return QString::fromUtf8(key);
    const int columns = target.scalar(QStringLiteral("select count(*) from information_schema.columns "
                                                     "where table_schema = current_schema() and table_name = ?"),
                                      {table}).toInt();
    QStringList terms;
    for (int i = 1; i <= columns; ++i)
        terms << QStringLiteral("%1 nulls first").arg(i);
    return terms.join(QStringLiteral(", "));
}

// Every row of every table the copy fills equal on both sides, in one
// order, read side by side one row at a time so that a large library needs
// no memory for it.
void expectEveryRowEqual(Db& source, Db& target)
{
    const auto tables = target.rows(QStringLiteral("select table_name from information_schema.tables where table_schema = "
                                                   "current_schema() and table_type = 'BASE TABLE' and table_name <> 'shelvar_schema'"));
    ASSERT_GT(tables.size(), 20);
    for (const QVariantList& t : tables) {
        const std::string table = t[0].toString().toStdString();
        const QString sql = QStringLiteral("select * from %1 order by %2").arg(t[0].toString(), rowOrder(target, t[0].toString()));
        QSqlQuery from(source.connection());
        QSqlQuery to(target.connection());
        from.setForwardOnly(true);
        to.setForwardOnly(true);
        ASSERT_TRUE(from.exec(sql)) << qPrintable(from.lastError().text());
        ASSERT_TRUE(to.exec(sql)) << qPrintable(to.lastError().text());
        const int columns = from.record().count();
        for (qint64 row = 0;; ++row) {
            const bool more = from.next();
            ASSERT_EQ(more, to.next()) << table << ": the row counts differ at row " << row;
            if (!more)
                break;
            ASSERT_EQ(rowText(from, columns).toStdString(), rowText(to, columns).toStdString()) << table << " row " << row;
        }
    }
}

} // namespace

TEST(DatabaseCopy, EveryRowArrivesAndTheServerNumbersOn)
{
    if (!TestDb::onPostgres())
        GTEST_SKIP() << "copies into the server: runs in the PostgreSQL pass";
    QTemporaryDir dir;
    auto source = embeddedLibrary(dir.filePath(QStringLiteral("book.db")), 1500, 3000);
    TestDb target(TestDb::Shape::Empty);
    const CopyReport report = copyDatabase(*source, target.db());
    EXPECT_TRUE(report.equal()) << qPrintable(report.text());
    EXPECT_TRUE(report.text().contains(QStringLiteral("每张表的行数和金额合计都一致"))) << qPrintable(report.text());

    expectEveryRowEqual(*source, target.db());
    // The server's numbering goes on after the highest copied key.
    const qint64 highest = source->scalar(QStringLiteral("select max(id) from 借出记录")).toLongLong();
    const qint64 next = target.db().insertId(QStringLiteral("insert into 借出记录(读者编号) values ('R1')"));
    EXPECT_EQ(next, highest + 1);
}

TEST(DatabaseCopy, RefusesATargetWithTablesAndLeavesNothingHalfDone)
{
    if (!TestDb::onPostgres())
        GTEST_SKIP() << "copies into the server: runs in the PostgreSQL pass";
    QTemporaryDir dir;
    auto source = embeddedLibrary(dir.filePath(QStringLiteral("book.db")), 10, 10);

    TestDb used; // already a Shelvar database
    used.db().execute(QStringLiteral("insert into 图书(编号, 名称) values ('X1', '原有的书')"));
    EXPECT_THROW(copyDatabase(*source, used.db()), DbError);
    EXPECT_EQ(used.db().scalar(QStringLiteral("select count(*) from 图书")).toInt(), 1);

    // A value the server cannot take stops the copy; the target stays empty.
    source->exec(QStringLiteral("update 借出记录 set 借阅日期 = '昨天' where id = 1"));
    TestDb empty(TestDb::Shape::Empty);
    try {
        copyDatabase(*source, empty.db());
        FAIL() << "the copy went through";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("借阅日期"))) << qPrintable(e.message());
    }
    EXPECT_FALSE(empty.db().hasTable(QStringLiteral("图书")));
}

// A generated library of 100,000 books, 10,000 readers and 200,000 loans
// (the benchmarks' generator, made once under /tmp/shelvar-bench). About
// two minutes in all, so scripts/run-tests.sh runs it apart, with SHELVAR_COPY_AT_SIZE set.
TEST(DatabaseCopy, ALargeLibraryArrivesWithEveryRowEqual)
{
    if (!TestDb::onPostgres())
        GTEST_SKIP() << "copies into the server: runs in the PostgreSQL pass";
    if (qEnvironmentVariableIsEmpty("SHELVAR_COPY_AT_SIZE"))
        GTEST_SKIP() << "set SHELVAR_COPY_AT_SIZE=1 to copy 310,000 generated rows";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.db"));
    // A copy of the kept file: the copy brings its source up to date first.
    ASSERT_TRUE(QFile::copy(bench::cachedDatabase({100000, 10000, 200000}), path));
    auto source = Db::open(DbLocation::sqlite(path));
    TestDb target(TestDb::Shape::Empty);
    const CopyReport report = copyDatabase(*source, target.db());
    EXPECT_TRUE(report.equal()) << qPrintable(report.text());
    expectEveryRowEqual(*source, target.db());
}
