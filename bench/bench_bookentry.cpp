// Book entry on 1,000,000 books, on both engines (argument 0: SQLite,
// 1: PostgreSQL), each beside the bare statement, the two taking turns in one
// loop (counters entry_us, bare_us, x_bare = entry / bare):
//   saving one book (its own unit: the class's 种次号 checked under the class
//   lock, the insert, the key refusing a number already stored)
//                                                  vs  the bare prepared insert
//   one copy of a multi-copy entry (the next 种次号 read and taken in the unit)
//                                                  vs  the bare prepared insert
//   the call-number proposal of a class of 2,000 books
//                                                  vs  the bare prepared max(zch) select
// The books saved are deleted again after each benchmark, so the generated
// database stays as it was made.
#include "BenchData.h"

#include "config/LoginState.h"
#include "catalogue/BookEntry.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "db/Money.h"

#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <functional>
#include <chrono>
#include <map>

using namespace shelvar;

namespace {

const Clock clock; // the real clock: saves are stamped now

constexpr int kBooks = 1000000;
const QString kClass = QStringLiteral("TP7");


#define NEED_DB(state) SHELVAR_BENCH_DB(state, (bench::Sizes{kBooks, 0, 0}))

template <class F>
double timed(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both sides of a figure run in turns in one loop, so that the load of a
// shared machine falls on both alike.
struct Beside {
    double entry = 0;
    double bare = 0;
    void report(benchmark::State& state) const
    {
        const double n = double(state.iterations());
        if (n <= 0)
            return;
        state.counters["entry_us"] = entry / n * 1e6;
        state.counters["bare_us"] = bare / n * 1e6;
        if (bare > 0)
            state.counters["x_bare"] = entry / bare;
    }
};

void removeSaved(Db& db)
{
    db.execute(QStringLiteral("delete from 图书 where 编号 like 'BENCH%'"));
}

BookRecord benchBook(const QString& number)
{
    BookRecord b = clearedBookRecord();
    b.number = number;
    b.barcode = QStringLiteral("9787302123456");
    b.title = QStringLiteral("数据库系统概论");
    b.price = QStringLiteral("39.8");
    b.classNo = kClass;
    b.author = QStringLiteral("王珊");
    b.publisher = QStringLiteral("高等教育出版社");
    b.py = QStringLiteral("SJKXTGL");
    return b;
}

LoginState& operatorState()
{
    static LoginState s = [] {
        LoginState l;
        l.currentAdmin = QStringLiteral("超级管理员");
        return l;
    }();
    return s;
}

// The bare prepared insert of a book with the columns entry writes.
class BareInsert {
public:
    explicit BareInsert(Db& db) : q_(db.connection()), d_(db.dialect())
    {
        q_.prepare(QStringLiteral(
            "insert into 图书(编号, 名称, 条形码, 索书号, 分类号, zch, 数量, 分类, 二级分类, 出版社, 存放位置, "
            "物品级别, 价格, 币种, 作者, 译者, 出版时间, isbn, 附件, 版次, 图片地址, 绝对地址, py, 页数, 简介, "
            "来源, a1, a2, a3, 捐赠人, 入库时间, 借出次数, 状态, 登记人, TmpA) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    }
    bool run(const QString& number)
    {
        const QVariantList values{
            number, QStringLiteral("数据库系统概论"), QStringLiteral("9787302123456"), kClass + QStringLiteral("/9999"),
            kClass, 9999, 1, QString(), QString(), QStringLiteral("高等教育出版社"), QString(), QStringLiteral("普通"),
            QVariant::fromValue(*Money::parse(QStringLiteral("39.8"))), QStringLiteral("人民币"), QStringLiteral("王珊"),
            QString(), QString(), QString(), QString(), QString(), QStringLiteral("n"), QStringLiteral("n"),
            QStringLiteral("SJKXTGL"), QStringLiteral("0"), QString(), QStringLiteral("购买"), QString(), QString(),
            QString(), QVariant(QMetaType(QMetaType::QString)), QDateTime::currentDateTime(), 0, QStringLiteral("正常"),
            QStringLiteral("超级管理员"), QStringLiteral("2026-01-01 00:00:00+A")};
        for (const QVariant& v : values)
            q_.addBindValue(d_.bindable(v));
        return q_.exec();
    }

private:
    QSqlQuery q_;
    const Dialect& d_;
};

// Runs one save per iteration (the record made untimed by record()) in
// turns with the bare insert of one row.
void saveBesideBareInsert(benchmark::State& state, Db& db, const std::function<BookRecord(BookEntry&, int n)>& record,
                          const CopyRequest& copies)
{
    BookEntry entry(db, operatorState(), clock);
    BareInsert bare(db);
    Beside t;
    int n = 0;
    for (auto _ : state) {
        const BookRecord b = record(entry, n);
        t.entry += timed([&] {
            if (!entry.save(b, copies).allStored())
                state.SkipWithError("save refused");
        });
        t.bare += timed([&] {
            if (!bare.run(QStringLiteral("BENCH-bare-%1").arg(n)))
                state.SkipWithError("bare insert failed");
        });
        ++n;
    }
    t.report(state);
    removeSaved(db);
}

// Saving one book whose call number was proposed when the operator pressed
// Enter in 分类号.
void BM_SaveOneBook(benchmark::State& state)
{
    NEED_DB(state);
    saveBesideBareInsert(state, *db, [](BookEntry& entry, int n) {
        BookRecord b = benchBook(QStringLiteral("BENCH-one-%1").arg(n));
        const auto proposal = entry.nextCallNumber(b.classNo);
        b.callNumber = proposal->callNumber;
        b.zch = QString::number(proposal->zch);
        return b;
    }, {});
}

// One copy of a multi-copy entry: the next 种次号 read and taken in its unit.
void BM_SaveOneCopy(benchmark::State& state)
{
    NEED_DB(state);
    saveBesideBareInsert(state, *db, [](BookEntry&, int n) { return benchBook(QStringLiteral("BENCH-copy-%1").arg(n)); },
                         {true, QStringLiteral("1"), QStringLiteral("-")});
}

// The call number proposed for a class of 2,000 books.
void BM_CallNumber(benchmark::State& state)
{
    NEED_DB(state);
    BookEntry entry(*db, operatorState(), clock);
    QSqlQuery q(db->connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select max(zch) from 图书 where 分类号 = ?"));
    Beside t;
    for (auto _ : state) {
        t.entry += timed([&] { benchmark::DoNotOptimize(entry.nextCallNumber(kClass)); });
        t.bare += timed([&] {
            q.addBindValue(kClass);
            if (!q.exec() || !q.next())
                state.SkipWithError("bare select failed");
            benchmark::DoNotOptimize(q.value(0));
        });
    }
    t.report(state);
}

} // namespace

BENCHMARK(BM_SaveOneBook)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_SaveOneCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_CallNumber)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
