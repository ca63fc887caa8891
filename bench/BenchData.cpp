/*
 * Fills a database made by schema::create with generated books, readers, loans and periodicals,
 * and keeps such databases cached under a name built from their sizes. generate writes all four
 * tables through prepared statements in one transaction, drawing from a fixed-seed generator so
 * the same sizes give the same rows. generateThenIndex drops the text-search structures first and
 * rebuilds them once the rows are in. cachedDatabase and cachedPostgres build under a
 * "_part"/".part" name and rename only when done, so a half-built copy is never reused;
 * sharedDatabase keeps one connection per engine and sizes for the whole process.
 */
#include "BenchData.h"

#include "db/Db.h"
#include "db/Money.h"
#include "db/Schema.h"
#include "db/TextHelpers.h"

#include <QDate>
#include <map>
#include <memory>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>

namespace shelvar::bench {

namespace {

// Picked by i % 12 below; the other pools are likewise picked by their length (5, 10, 8), so a
// pool's length and its modulus must change together.
const char* const kTitles[] = {"计算机程序设计", "数据结构", "中国历史", "红楼梦", "西游记", "三国演义",
                               "水浒传", "线性代数", "高等数学", "英语阅读", "Modern Databases", "C++ Primer"};
const char* const kCategories[] = {"计算机", "文学", "历史", "数学", "外语"};
const char* const kJournals[] = {"读者", "中国国家地理", "计算机学报", "青年文摘", "科学美国人", "人民文学",
                                 "数学通报", "故事会", "Nature", "英语世界"};
const char* const kNames[] = {"张三", "李四", "王五", "赵六", "陈七", "刘八", "杨九", "黄十"};

// Throws with the SQL text, so a statement the schema refuses stops generation instead of
// inserting nothing.
void prepare(QSqlQuery& q, const QString& sql)
{
    if (!q.prepare(sql))
        throw DbError(QStringLiteral("prepare failed: ") + sql);
}

// Throws at the first refused row, which leaves the transact lambda by exception.
void run(QSqlQuery& q)
{
    if (!q.exec())
        throw DbError(QStringLiteral("insert failed"));
}

} // namespace

void generate(Db& db, const Sizes& sizes)
{
    // A photograph of the given size, the same bytes for every reader.
    QByteArray photo;
    // With photoBytes 0 the photo stays empty and each reader gets a typed null byte array; a size
    // below 2 keeps only a prefix of "BM".
    if (sizes.photoBytes > 0) {
        photo = QByteArray("BM");
        photo.resize(sizes.photoBytes);
        for (int i = 2; i < photo.size(); ++i)
            photo[i] = char(i * 31 % 251);
    }
    // Every draw below comes from this one generator in a fixed order, so adding, removing or
    // reordering a draw changes every later row.
    QRandomGenerator rng(20261212);
    const QDate start(2020, 1, 1);
    db.transact([&] {
        QSqlQuery book(db.connection());
        prepare(book, QStringLiteral(
            "insert into 图书(编号, 条形码, 名称, 出版社, 分类号, 分类, 存放位置, 索书号, zch, 作者, 数量, 价格, "
            "isbn, 借出次数, 状态, py, 币种, 物品级别, 登记人, 入库时间) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < sizes.books; ++i) {
            // Zero-padded to eight digits: i = 42 gives "B00000042".
            const QString number = QStringLiteral("B%1").arg(i, 8, 10, QLatin1Char('0'));
            const QString cls = QStringLiteral("TP%1").arg(i % 500);
            const QString title = QStringLiteral("%1 %2").arg(QString::fromUtf8(kTitles[i % 12])).arg(i);
            // The call number and zch follow from i: i = 1234 gives class "TP234", call number
            // "TP234/3" and zch 3.
            const QVariantList values{
                number, QStringLiteral("%1").arg(1000000 + i / 3), // three copies share a barcode
                title,
                QStringLiteral("出版社%1").arg(i % 50), cls, QString::fromUtf8(kCategories[i % 5]),
                QStringLiteral("书架%1").arg(i % 20), QStringLiteral("%1/%2").arg(cls).arg(i / 500 + 1),
                i / 500 + 1, QStringLiteral("作者%1").arg(i % 1000), int(rng.bounded(4)),
                QVariant::fromValue(Money::fromUnits(100000 + rng.bounded(900000))),
                QStringLiteral("978750%1").arg(i % 10000000, 7, 10, QLatin1Char('0')), int(rng.bounded(30)),
                QStringLiteral("正常"), MakePy(title), QStringLiteral("人民币"), QStringLiteral("普通"),
                QStringLiteral("超级管理员"), QDateTime(start.addDays(i % 2000), QTime(10, 0))};
            for (const QVariant& v : values)
                book.addBindValue(db.dialect().bindable(v));
            run(book);
        }
        QSqlQuery reader(db.connection());
        prepare(reader, QStringLiteral(
            "insert into 读者库(读者编号, 读者姓名, 性别, 类别, 单位部门, 累计借阅次数, 未还数量, 有效期, 状态, "
            "密码, 卡内金额, 登记人, CardId, 登记日期, py, pic) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < sizes.readers; ++i) {
            const QVariantList values{
                QStringLiteral("R%1").arg(i, 7, 10, QLatin1Char('0')),
                QStringLiteral("%1%2").arg(QString::fromUtf8(kNames[i % 8])).arg(i),
                i % 2 ? QStringLiteral("男") : QStringLiteral("女"), QStringLiteral("普通"),
                QStringLiteral("单位%1").arg(i % 30), int(rng.bounded(100)), 0,
                QDateTime(QDate(2060, 1, 1), QTime(0, 0)), QStringLiteral("正常"), QStringLiteral("6039"),
                QVariant::fromValue(Money::fromUnits(rng.bounded(1000000))), QStringLiteral("超级管理员"),
                QStringLiteral("C%1").arg(i, 9, 10, QLatin1Char('0')),
                QDateTime(start.addDays(i % 2000), QTime(0, 0)), QStringLiteral("ZS"),
                photo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(photo)};
            for (const QVariant& v : values)
                reader.addBindValue(db.dialect().bindable(v));
            run(reader);
        }
        QSqlQuery loan(db.connection());
        prepare(loan, QStringLiteral(
            "insert into 借出记录(读者编号, 读者姓名, 条形码, 编号, 名称, 类别, 物品级别, 价格, 借阅日期, 归还日期, "
            "应还日期, 已还, 租金, 借阅经手人, 物品状况) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Clamped to 1 so bounded() never gets 0; with no readers or books, every loan then names
        // R0000000 or B00000000, which no row holds.
        const int readers = std::max(1, sizes.readers);
        const int books = std::max(1, sizes.books);
        for (int i = 0; i < sizes.loans; ++i) {
            const int r = int(rng.bounded(readers));
            const int b = int(rng.bounded(books));
            const QDate lent = start.addDays(int(rng.bounded(2500)));
            // About one loan in ten stays out: no return date and 已还 "否".
            const bool returned = rng.bounded(10) != 0;
            const QVariantList values{
                QStringLiteral("R%1").arg(r, 7, 10, QLatin1Char('0')),
                QStringLiteral("%1%2").arg(QString::fromUtf8(kNames[r % 8])).arg(r),
                QStringLiteral("%1").arg(1000000 + b / 3), QStringLiteral("B%1").arg(b, 8, 10, QLatin1Char('0')),
                QString::fromUtf8(kTitles[b % 12]), QStringLiteral("图书"), QStringLiteral("普通"),
                QVariant::fromValue(Money::fromUnits(250000)), QDateTime(lent, QTime(0, 0)),
                returned ? QVariant(QDateTime(lent.addDays(20), QTime(0, 0))) : QVariant(),
                QDateTime(lent.addDays(30), QTime(0, 0)), returned ? QStringLiteral("是") : QStringLiteral("否"),
                QVariant::fromValue(Money{}), QStringLiteral("超级管理员"), QStringLiteral("完好")};
            for (const QVariant& v : values)
                loan.addBindValue(db.dialect().bindable(v));
            run(loan);
        }
        QSqlQuery issue(db.connection());
        prepare(issue, QStringLiteral(
            "insert into 期刊(编号, 名称, 条形码, 物品级别, 分类, 出版社, 存放位置, 数量, ISSN, py, 国内统一刊号, "
            "邮发代号, 出版时间, 第几期, 总第几期, 入库时间, 价格, 币种, 借出次数, 状态, 登记人) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < sizes.periodicals; ++i) {
            // i = 2345 gives journal 345 in round 2, published 2000-03-01, 第几期 "3" and 总第几期 "3".
            const int journal = i % 1000; // a thousand journals, each with its run of issues
            const int round = i / 1000;
            const QString title = QStringLiteral("%1 %2").arg(QString::fromUtf8(kJournals[journal % 10])).arg(journal);
            const QDate published = QDate(2000, 1, 1).addMonths(round % 300);
            const QVariantList values{
                QStringLiteral("Q%1").arg(i, 8, 10, QLatin1Char('0')), title,
                QStringLiteral("%1").arg(5000000 + i / 2), // two copies share a barcode
                QStringLiteral("普通"), QString::fromUtf8(kCategories[journal % 5]),
                QStringLiteral("出版社%1").arg(journal % 50), QStringLiteral("期刊架%1").arg(journal % 20),
                int(rng.bounded(3)), QStringLiteral("1000-%1").arg(journal, 4, 10, QLatin1Char('0')), MakePy(title),
                QStringLiteral("CN11-%1").arg(journal, 4, 10, QLatin1Char('0')),
                QStringLiteral("%1-%2").arg(journal % 90 + 1).arg(journal), published.toString(QStringLiteral("yyyy-MM-dd")),
                QString::number(published.month()), QString::number(round + 1),
                QDateTime(published.addDays(10), QTime(0, 0)),
                QVariant::fromValue(Money::fromUnits(50000 + rng.bounded(200000))), QStringLiteral("人民币"),
                int(rng.bounded(30)), QStringLiteral("正常"), QStringLiteral("超级管理员")};
            for (const QVariant& v : values)
                issue.addBindValue(db.dialect().bindable(v));
            run(issue);
        }
    });
}

namespace {

QString sizesName(const Sizes& sizes)
{
    // Sizes 1000000, 100000, 2000000 give "v<version>_1000000_100000_2000000"; the suffixes appear
    // only when nonzero, so names made without photos or periodicals stay the same. Only the
    // version and sizes are in the name, so a cached database is reused whatever generate now
    // writes.
    QString name = QStringLiteral("v%1_%2_%3_%4").arg(schema::kCurrentVersion).arg(sizes.books).arg(sizes.readers).arg(sizes.loans);
    if (sizes.photoBytes > 0)
        name += QStringLiteral("_p%1").arg(sizes.photoBytes);
    if (sizes.periodicals > 0)
        name += QStringLiteral("_q%1").arg(sizes.periodicals);
    return name;
}

// Generating with the trigram indexes in place costs far more than building
// them once over the rows.
void generateThenIndex(Db& db, const Sizes& sizes)
{
    db.transact([&] {
        for (const schema::TextIndex& index : schema::textIndexes()) {
            // On SQLite the three triggers and the _fts table are dropped without "if exists", so
            // each must be present; the other engine drops each column's trigram index only if it
            // exists.
            if (db.kind() == DbEngine::Sqlite) {
                for (const char* trigger : {"_fts_ai", "_fts_ad", "_fts_au"})
                    db.exec(QStringLiteral("drop trigger %1%2").arg(index.table, QString::fromUtf8(trigger)));
                db.exec(QStringLiteral("drop table %1_fts").arg(index.table));
            } else {
                for (const QString& c : index.columns)
                    db.exec(QStringLiteral("drop index if exists %1_%2_trgm").arg(index.table, c));
            }
        }
    });
    generate(db, sizes);
    // Indexes are rebuilt in their own transaction after the rows, then statistics are refreshed
    // outside any transaction.
    db.transact([&] { schema::createTextIndexes(db); });
    db.exec(QStringLiteral("analyze"));
}

} // namespace

std::optional<DbLocation> cachedPostgres(const Sizes& sizes)
{
    const auto found = DbLocation::postgresFromEnvironment(QStringLiteral("postgres"));
    if (!found)
        return std::nullopt;
    const DbLocation server = *found;
    const QString name = QStringLiteral("shelvar_bench_") + sizesName(sizes);
    DbLocation target = server;
    target.database = name;
    {
        auto admin = Db::open(server);
        // An existing database of this name is taken as complete, since it gets this name only by
        // the rename at the end.
        if (admin->scalar(QStringLiteral("select count(*) from pg_database where datname = ?"), {name}).toInt() > 0)
            return target;
        // Clears what an interrupted earlier build left behind.
        admin->exec(QStringLiteral("drop database if exists %1_part").arg(name));
        // template0 with an explicit UTF8 encoding, so the new database does not take its encoding
        // from template1.
        admin->exec(QStringLiteral("create database %1_part encoding 'UTF8' template template0").arg(name));
    }
    {
        DbLocation part = server;
        part.database = name + QStringLiteral("_part");
        // This connection closes at the end of its block; PostgreSQL refuses to rename a database
        // that still has connections.
        auto db = Db::open(part);
        schema::create(*db);
        generateThenIndex(*db, sizes);
    }
    auto admin = Db::open(server);
    admin->exec(QStringLiteral("alter database %1_part rename to %1").arg(name));
    return target;
}

QString cachedDatabase(const Sizes& sizes)
{
    const QString dir = qEnvironmentVariable("SHELVAR_BENCH_DIR", QStringLiteral("/tmp/shelvar-bench"));
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QStringLiteral("bench-%1.db").arg(sizesName(sizes)));
    // Reused as is: only a finished build is ever renamed to this path.
    if (QFile::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    {
        auto db = Db::open(DbLocation::sqlite(partial));
        // Neither journal nor syncs while building; a crash leaves just the .part file, which the
        // next build removes first.
        db->exec(QStringLiteral("pragma journal_mode = off"));
        db->exec(QStringLiteral("pragma synchronous = off"));
        schema::create(*db);
        generateThenIndex(*db, sizes);
    }
    // The connection was closed when its block ended, before the file is renamed.
    QFile::rename(partial, path);
    return path;
}

Db* sharedDatabase(int engine, const Sizes& sizes)
{
    // Never destroyed, so every connection stays open to the end of the process; keyed by engine
    // and the sizes' name.
    static auto* dbs = new std::map<std::pair<int, QString>, std::unique_ptr<Db>>;
    auto& db = (*dbs)[{engine, sizesName(sizes)}];
    if (!db) {
        // Engine 0 is SQLite; any other value takes the PostgreSQL path.
        if (engine == 0) {
            db = Db::open(DbLocation::sqlite(cachedDatabase(sizes)));
        } else {
            const auto location = cachedPostgres(sizes);
            // The map keeps an empty entry, so a later call tries the server again.
            if (!location)
                return nullptr;
            db = Db::open(*location);
        }
    }
    return db.get();
}

} // namespace shelvar::bench
