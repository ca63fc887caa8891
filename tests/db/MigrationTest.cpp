/*
 * Checks the schema upgrade path against a real test database. When two processes upgrade one
 * database at once, the step runs once. A database recorded as newer than the program is refused
 * and left as it was. A failing step reports its target version and the database's reason and
 * keeps the old version. createFile builds a new file under another name and renames it into place
 * only when complete. The journal mode depends on the file system. The race test starts this same
 * test binary twice, filtered to the child test, and passes the connection string through an
 * environment variable. The child skips itself when that variable is absent, so it does nothing in
 * an ordinary run.
 */
#include "db/Db.h"
#include "db/JournalMode.h"
#include "db/Schema.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::TestDb;

namespace {

// The presence of this variable is what marks a process as a race child, and its value is the
// parent's connection string.
const char* kChildVar = "SHELVAR_MIGRATION_CHILD";
// One past the program's schema version, so a freshly made test database, which is at
// kCurrentVersion, always has this step pending.
constexpr int kNext = schema::kCurrentVersion + 1;

// The upgrade both workstations run: it records each run and takes its time,
// so that the second workstation arrives while the first is still at work.
std::vector<schema::Step> recordingSteps()
{
    // A single step targeting kNext. Each run inserts its own process id into step_runs, a table
    // the parent creates before starting the children. The number of rows afterwards is the number
    // of times the step ran.
    return {{kNext, [](Db& db) {
                 db.execute(QStringLiteral("insert into step_runs (pid) values (?)"),
                            {QCoreApplication::applicationPid()});
                 // If migrate let two processes through at once, both children would insert a row
                 // here, and the parent's count would be 2.
                 QThread::msleep(400);
             }}};
}

} // namespace

// Started twice at once by the test below, as a separate process each.
TEST(MigrationRaceChild, RunsTheUpgrade)
{
    // Empty means this process was started as an ordinary test run, not by the race test.
    const QString cs = qEnvironmentVariable(kChildVar);
    if (cs.isEmpty())
        GTEST_SKIP() << "runs only as the child of TwoWorkstationsUpgradingAtOnceRunEachStepOnce";
    // Each child opens its own connection from the parent's string, so the database sees two
    // separate workstations.
    auto db = Db::open(*DbLocation::parse(cs));
    schema::migrate(*db, recordingSteps());
    // Each child expects kNext, whether it ran the step itself or found it already done by the
    // other.
    EXPECT_EQ(schema::version(*db), kNext);
}

TEST(Migration, TwoWorkstationsUpgradingAtOnceRunEachStepOnce)
{
    TestDb t;
    // Created by the parent before either child starts, so both children insert into the same
    // table.
    t.db().exec(QStringLiteral("create table step_runs (pid integer)"));
    QList<QProcess*> children;
    for (int i = 0; i < 2; ++i) {
        auto* p = new QProcess;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVar), t.connectionString());
        p->setProcessEnvironment(env);
        // With the channels merged, readAll in the failure message shows the child's output and
        // errors together.
        p->setProcessChannelMode(QProcess::MergedChannels);
        // Reruns the current executable with a gtest filter that selects only the child test.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=MigrationRaceChild.RunsTheUpgrade")});
        children << p;
    }
    for (QProcess* p : children) {
        // Each child gets at most 60 seconds. ASSERT ends the test at once if one hangs.
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
        delete p;
    }
    // Exactly one row means exactly one of the two processes ran the step.
    EXPECT_EQ(t.db().scalar(QStringLiteral("select count(*) from step_runs")).toInt(), 1);
    EXPECT_EQ(schema::version(t.db()), kNext);
}

TEST(Migration, RefusesADatabaseNewerThanTheProgram)
{
    TestDb t;
    // Records a version five beyond what this program knows.
    t.db().execute(QStringLiteral("update shelvar_schema set version = ?"), {schema::kCurrentVersion + 5});
    try {
        // The steps list is empty, so the refusal can only come from the version check and not
        // from running a step.
        schema::migrate(t.db(), {});
        FAIL() << "a newer database was accepted";
    } catch (const schema::SchemaError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("较新版本的程序"))) << e.message().toStdString();
    }
    // The refused database keeps the version it had. migrate neither lowers it nor rewrites it.
    EXPECT_EQ(schema::version(t.db()), schema::kCurrentVersion + 5);
}

TEST(Migration, AFailedStepSaysWhichUpgradeFailedAndWhy)
{
    TestDb t;
    const std::vector<schema::Step> steps{
        {kNext, [](Db& db) { db.exec(QStringLiteral("alter table no_such_table add column x integer")); }}};
    try {
        schema::migrate(t.db(), steps);
        FAIL() << "the failing step was not reported";
    } catch (const schema::SchemaError& e) {
        // The message starts with the fixed text, with %1 filled by the step's target version. The
        // next check requires the database's own error, which names the missing table, to follow.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("数据库升级到第 %1 版失败").arg(kNext)))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table"))) << e.message().toStdString();
    }
    // The version stays where it was, so neither the failed step's work nor the version bump is
    // kept.
    EXPECT_EQ(schema::version(t.db()), schema::kCurrentVersion);
}

// A new database file appears under its name only complete.
TEST(CreateFile, BuildsBesideAndRenamesIntoPlace)
{
    if (TestDb::onPostgres())
        GTEST_SKIP() << "the embedded database file only";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.db"));
    // Lists plain files only. The test uses it to check that no half-built or temporary file
    // remains.
    auto filesIn = [&] { return QDir(dir.path()).entryList(QDir::Files); };

    // Stopped half-way (a kill leaves the temporary file too): no book.db.
    QFile(dir.filePath(QStringLiteral("book.db.creating-stale"))).open(QIODevice::WriteOnly);
    // The callback runs while the new database is being built. The target path must not exist yet,
    // which shows the build happens under another name. Throwing from the callback stands for a
    // kill mid-way.
    EXPECT_THROW(schema::createFile(path, [&](Db&) {
        EXPECT_FALSE(QFileInfo::exists(path));
        throw DbError(QStringLiteral("killed"));
    }),
                 DbError);
    // After the failure only the stale leftover from earlier remains. The attempt's own temporary
    // file is gone, and book.db never appeared.
    EXPECT_EQ(filesIn(), QStringList{QStringLiteral("book.db.creating-stale")});

    // An empty book.db left by an older program is replaced; the leftover blocks nothing.
    QFile(path).open(QIODevice::WriteOnly);
    // An empty book.db is treated as unfinished, so createFile builds a fresh database and
    // replaces it.
    schema::createFile(path);
    // The stale leftover is still there and untouched, and its presence did not stop the build.
    EXPECT_EQ(filesIn(), (QStringList{QStringLiteral("book.db"), QStringLiteral("book.db.creating-stale")}));
    {
        auto db = Db::open(DbLocation::sqlite(path));
        EXPECT_EQ(schema::version(*db), schema::kCurrentVersion);
        // A new database holds the current version and one seeded row in 管理员.
        EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from 管理员")).toInt(), 1);
    }
    // A real database is never overwritten.
    EXPECT_THROW(schema::createFile(path), DbError);
    // After the refused overwrite, the existing database still opens with its single row.
    auto db = Db::open(DbLocation::sqlite(path));
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from 管理员")).toInt(), 1);
}

TEST(JournalMode, WriteAheadLogOnlyOnALocalDisk)
{
    const std::pair<quint64, const char*> cases[] = {
        {0xEF53, "wal"},         // ext4
        {0x58465342, "wal"},     // xfs
        {0x01021994, "wal"},     // tmpfs
        {0x6969, "delete"},      // nfs
        {0xFF534D42, "delete"},  // cifs
        {0xFE534D42, "delete"},  // smb2
        {0x517B, "delete"},      // smbfs
        {0x65735546, "delete"},  // fuse (sshfs)
    };
    // The function takes a file system type number and returns the journal mode name. The cases
    // expect wal for local types and delete for network and FUSE mounts.
    for (const auto& [type, mode] : cases)
        EXPECT_EQ(journal::modeForFileSystem(type), QString::fromLatin1(mode)) << std::hex << type;
    if (!TestDb::onPostgres()) {
        TestDb t; // a temporary folder on a local disk
        // On the embedded engine, the live connection itself must report wal, because TestDb's
        // folder is on a local disk.
        EXPECT_EQ(t.db().scalar(QStringLiteral("pragma journal_mode")).toString(), QStringLiteral("wal"));
    }
}
