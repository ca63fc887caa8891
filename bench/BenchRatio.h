#pragma once

#include "BenchData.h"
#include "db/Db.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <utility>

// What the list benchmarks share: timing an iteration, running the bare
// statement, and the x_bare counter that sets a path beside its bare
// statement measured in the same run. Their arguments are the case, then the
// engine (0 SQLite, 1 PostgreSQL).
namespace shelvar::bench {

inline double secondsSince(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times iterations as the benchmark's manual time and keeps their total.
class IterationTimer {
public:
    explicit IterationTimer(benchmark::State& state) : state_(state) {}
    void start() { start_ = std::chrono::steady_clock::now(); }
    void stop()
    {
        const double s = secondsSince(start_);
        state_.SetIterationTime(s);
        total_ += s;
    }
    double total() const { return total_; }

private:
    benchmark::State& state_;
    std::chrono::steady_clock::time_point start_;
    double total_ = 0;
};

// Runs a prepared forward-only statement with its values and reads every
// value of every row; throws DbError when refused.
inline qint64 readAllRows(QSqlQuery& q, const QVariantList& params, const Db& db)
{
    for (const QVariant& p : params)
        q.addBindValue(db.dialect().bindable(p));
    if (!q.exec())
        throw DbError(QStringLiteral("bare statement refused"));
    qint64 rows = 0;
    const int fields = q.record().count();
    while (q.next()) {
        for (int i = 0; i < fields; ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++rows;
    }
    q.finish();
    return rows;
}

// The shared generated database of the run's engine, or nullptr with the run skipped.
inline Db* caseDatabase(benchmark::State& state, const Sizes& sizes)
{
    Db* db = sharedDatabase(int(state.range(1)), sizes);
    if (!db)
        state.SkipWithError("no PostgreSQL server: set SHELVAR_PG_HOST");
    return db;
}

// "<case> <engine> on <count> <things>" as the run's label.
inline void labelCase(benchmark::State& state, const char* caseName, int count, const char* things)
{
    state.SetLabel(QStringLiteral("%1 %2 on %3 %4")
                       .arg(QString::fromUtf8(caseName),
                            state.range(1) == 0 ? QStringLiteral("sqlite") : QStringLiteral("postgres"))
                       .arg(count)
                       .arg(QString::fromUtf8(things))
                       .toStdString());
}

// Mean seconds of each bare statement by (case, engine); the benchmarks'
// arguments are the case then the engine.
class BareTimes {
public:
    void record(const benchmark::State& state, double totalSeconds)
    {
        if (state.iterations() > 0)
            times_[key(state)] = totalSeconds / double(state.iterations());
    }
    // Sets the counter (x_bare by default) = the path's mean / the baseline's mean.
    void compare(benchmark::State& state, double totalSeconds, const char* counter = "x_bare") const
    {
        const auto bare = times_.find(key(state));
        if (bare != times_.end() && bare->second > 0 && state.iterations() > 0)
            state.counters[counter] = totalSeconds / double(state.iterations()) / bare->second;
    }

private:
    static std::pair<int, int> key(const benchmark::State& state) { return {int(state.range(0)), int(state.range(1))}; }
    std::map<std::pair<int, int>, double> times_;
};

// Times the bare statement, every value of every row read, and records its mean.
inline void timeBareStatement(benchmark::State& state, Db& db, const QString& sql, const QVariantList& params,
                              BareTimes& times)
{
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    q.prepare(sql);
    IterationTimer timer(state);
    for (auto _ : state) {
        timer.start();
        benchmark::DoNotOptimize(readAllRows(q, params, db));
        timer.stop();
    }
    times.record(state, timer.total());
}

} // namespace shelvar::bench
