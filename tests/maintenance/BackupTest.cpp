/*
 * Runs Backup and the backup window TBackUpAccessFm against the desk database, on whichever engine
 * it uses. check reads a finished copy apart from the code under test: on SQLite it opens the
 * copy, runs the integrity check and counts readers; otherwise it loads the dump with pg_restore
 * and counts the rows of the reader table. The tests cover copies taken while another connection
 * writes, file naming and same-second replacement, failures that leave no file, keeping the live
 * database's locks, and a copy that fails its own check.
 */
#include "maintenance/BackUpAccessUt.h"
#include "maintenance/Backup.h"
#include "maintenance/BackupHelpers.h"
#include "support/Desk.h"
#include "support/PosixLocks.h"
#include "support/ScriptedPrompt.h"
#include "support/Together.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::Desk;
using shelvar::test::ScriptedPrompt;
using shelvar::test::addReaders;

namespace {

// What a copy holds: on the embedded engine the copy opened as a database
// (it must pass SQLite's integrity check), on the server the dump loaded by pg_restore.
struct CopyCheck {
    // A copy that could not be read keeps these values: not sound, and readers at -1.
    bool sound = false;
    int readers = -1;
};

CopyCheck check(const Db& live, const QString& copy)
{
    CopyCheck out;
    if (live.kind() == DbEngine::Sqlite) {
        auto db = Db::open(DbLocation::sqlite(copy));
        // The integrity check returns the single value ok only when it finds no problem.
        out.sound = db->scalar(QStringLiteral("pragma integrity_check")).toString() == QLatin1String("ok");
        out.readers = db->scalar(QStringLiteral("select count(*) from 读者库")).toInt();
    } else {
        const test::Contents held = test::contentsOfBackup(copy, live.kind());
        // On the server, a copy counts as sound when the restored data includes the 管理员 table.
        out.sound = held.contains(QStringLiteral("管理员"));
        out.readers = int(held.value(QStringLiteral("读者库")).size());
    }
    return out;
}

} // namespace

TEST(Backup, CopyWhileAnotherConnectionWritesIsConsistent)
{
    Desk d;
    addReaders(d.db(), 0, 2000);
    QTemporaryDir folder;
    QList<Backup::Result> results;
    // Three backups run on their own connection while the writer adds readers from number 2000 on
    // in batches of 20; written is the reader count once both are done.
    const int written = test::whileAnotherConnectionWrites(d.t.location(), 2000, [&](Db& db) {
        Backup backup(db);
        for (int i = 0; i < 3; ++i)
            results << backup.run(folder.path(), test::testNow().addSecs(i));
    });
    ASSERT_EQ(results.size(), 3);
    for (const Backup::Result& r : results) {
        ASSERT_TRUE(r.ok) << qPrintable(r.problem);
        const CopyCheck c = check(d.db(), r.path);
        EXPECT_TRUE(c.sound) << qPrintable(r.path);
        // A snapshot: whole batches of 20 only, none half written.
        EXPECT_GE(c.readers, 2000);
        EXPECT_LE(c.readers, written);
        EXPECT_EQ(c.readers % 20, 0);
    }
    EXPECT_EQ(Backup::filesIn(folder.path(), d.db().kind()).size(), 3);
    // The writer's connection and ours still work on the live database.
    EXPECT_EQ(d.count("select count(*) from 读者库"), written);
}

TEST(Backup, NamesFromTheMomentAndTheSameSecondReplaces)
{
    Desk d;
    const QString ext = d.db().kind() == DbEngine::Sqlite ? QStringLiteral(".db") : QStringLiteral(".dump");
    // The name is built from the moment's digits, followed by 备份 and the engine's extension.
    EXPECT_EQ(Backup::fileName(d.db().kind(), test::testNow()), QStringLiteral("20260314 093000备份") + ext);
    QTemporaryDir folder;
    // An unrelated file in the folder, which filesIn leaves out of its list.
    QFile other(folder.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    Backup backup(d.db());
    ASSERT_TRUE(backup.run(folder.path(), test::testNow()).ok);
    addReaders(d.db(), 0, 3);
    // The same moment again: the second copy takes the first copy's name and replaces it, and it
    // holds the three readers added in between.
    const Backup::Result second = backup.run(folder.path(), test::testNow());
    ASSERT_TRUE(second.ok) << qPrintable(second.problem);
    EXPECT_EQ(Backup::filesIn(folder.path(), d.db().kind()), QStringList{QStringLiteral("20260314 093000备份") + ext});
    EXPECT_EQ(check(d.db(), second.path).readers, 3);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2); // no partial file left
}

TEST(Backup, AFailedCopyIsToldAndReplacesNothing)
{
    Desk d;
    QTemporaryDir folder;
    Backup backup(d.db());
    // The target folder does not exist, so the run fails and its problem text names the path.
    const Backup::Result missing = backup.run(folder.filePath(QStringLiteral("gone")), test::testNow());
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.problem.contains(QStringLiteral("gone")));

    // A folder where the backup file should go: the copy cannot be moved there.
    const QString name = Backup::fileName(d.db().kind(), test::testNow());
    // A directory at the target name makes moving the finished copy fail, and no file is left in
    // the folder.
    ASSERT_TRUE(QDir(folder.path()).mkdir(name));
    const Backup::Result blocked = backup.run(folder.path(), test::testNow());
    EXPECT_FALSE(blocked.ok);
    EXPECT_FALSE(blocked.problem.isEmpty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{});

    if (d.db().kind() == DbEngine::Postgres) {
        // With an empty pg_dump path, the run reports that the server's tools are missing.
        backup.setPgDump({});
        const Backup::Result noTool = backup.run(folder.path(), test::testNow().addSecs(1));
        EXPECT_FALSE(noTool.ok);
        EXPECT_TRUE(noTool.problem.contains(QStringLiteral("PostgreSQL 管理工具")));
    }
}

TEST(BackupWindow, BacksUpIntoTheChosenFolderAndListsTheFiles)
{
    Desk d;
    QTemporaryDir folder;
    TBackUpAccessFm w(d.db(), d.clock);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("备份数据"));
    ScriptedPrompt prompt;
    // The folder path answers the folder prompt that ChooseFolder opens.
    prompt.texts << folder.path();
    w.ChooseFolder->click();
    EXPECT_EQ(w.folder(), folder.path());
    EXPECT_EQ(w.FileListBox1->count(), 0);
    w.Button1->click();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("备份成功!")});
    const QString name = Backup::fileName(d.db().kind(), test::testNow());
    ASSERT_EQ(w.FileListBox1->count(), 1);
    EXPECT_EQ(w.FileListBox1->item(0)->text(), name);
    // After a success, the window title carries the copy's full path with native separators.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("备份数据 ") + QDir::toNativeSeparators(folder.filePath(name)));
    // The program carries on with its connection.
    addReaders(d.db(), 0, 1);
    EXPECT_EQ(d.count("select count(*) from 读者库"), 1);

    // A copy that fails says so and shows no success.
    prompt.messages.clear();
    ASSERT_TRUE(QFile::remove(folder.filePath(name)));
    // A directory in place of the removed file makes the next copy fail.
    ASSERT_TRUE(QDir(folder.path()).mkdir(name));
    w.Button1->click();
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].startsWith(QStringLiteral("备份失败!")));
}

TEST(BackupWindow, BackingUpBesideTheLiveDatabaseKeepsItsLocks)
{
    Desk d;
    if (d.db().kind() != DbEngine::Sqlite)
        GTEST_SKIP() << "the server's files are not ours";
    const QString live = d.t.location().path;
    // The locks held on the live file and on its -shm file before the window opens, compared after
    // the backup.
    const int held = test::locksHeldOn(live + QStringLiteral("-shm"));
    const int heldOnFile = test::locksHeldOn(live);
    ASSERT_GT(held, 0);
    ASSERT_GT(heldOnFile, 0);
    TBackUpAccessFm w(d.db(), d.clock); // starts in the database's own folder
    EXPECT_EQ(w.folder(), QFileInfo(live).absolutePath());
    ScriptedPrompt prompt;
    w.Button1->click();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("备份成功!")});
    // Listing the folder named the database without opening it.
    EXPECT_TRUE(Backup::filesIn(w.folder(), DbEngine::Sqlite).contains(QStringLiteral("book.db")));
    // Equal counts show that backing up and listing the folder left the live connection's locks as
    // they were.
    EXPECT_EQ(test::locksHeldOn(live + QStringLiteral("-shm")), held);
    EXPECT_EQ(test::locksHeldOn(live), heldOnFile);
}

TEST(Backup, ACopyThatFailsItsCheckIsToldAndNotLeft)
{
    Desk d;
    QTemporaryDir folder;
    const bool embedded = d.db().kind() == DbEngine::Sqlite;
    if (embedded) {
        // An index whose definition no longer matches its entries: the file
        // opens and reads, only the integrity check finds it out.
        d.db().exec(QStringLiteral("create table 试验(a, b)"));
        d.db().exec(QStringLiteral("create index 试验_a on 试验(a)"));
        for (int i = 0; i < 50; ++i)
            d.db().execute(QStringLiteral("insert into 试验 values (?, ?)"), {i, -i});
        // writable_schema lets the index definition in sqlite_master be changed to column b while
        // the index's entries are still ordered by a.
        d.db().exec(QStringLiteral("pragma writable_schema = on"));
        d.db().exec(QStringLiteral("update sqlite_master set sql = 'create index 试验_a on 试验(b)' where name = '试验_a'"));
        // Reopening makes the connection read the rewritten schema.
        d.t.reopen();
    }
    Backup backup(d.db());
    if (!embedded) // a dump that pg_restore cannot read back
        backup.setPgRestore(QStringLiteral("/bin/false"));
    const Backup::Result result = backup.run(folder.path(), test::testNow());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.problem.startsWith(QStringLiteral("备份文件检查没有通过"))) << qPrintable(result.problem);
    // A copy that fails its check leaves no file behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{});

    ScriptedPrompt prompt;
    TBackUpAccessFm w(d.db(), d.clock);
    if (!embedded)
        w.backup().setPgRestore(QStringLiteral("/bin/false"));
    w.setFolder(folder.path());
    w.Button1->click();
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].startsWith(QStringLiteral("备份失败!\n备份文件检查没有通过")));
    // The failed copy is not listed.
    EXPECT_EQ(w.FileListBox1->count(), 0);
}
