/*
 * Tests restoring a backup: a backup taken under concurrent writes comes back whole, an older
 * backup is migrated to the current schema, every kind of unsuitable file is refused without
 * change, and the backup window restores only after confirmation. The tests take backups with
 * Backup and compare table contents through contentsOf and contentsOfBackup. On the embedded
 * engine they also count file locks, showing that a refused or finished restore releases what it
 * took. A successful restore keeps the replaced database as a *.before-restore-* file, which
 * keptFiles finds.
 */
#include "db/Schema.h"
#include "maintenance/BackUpAccessUt.h"
#include "maintenance/Backup.h"
#include "maintenance/BackupHelpers.h"
#include "maintenance/Restore.h"
#include "support/Desk.h"
#include "support/PosixLocks.h"
#include "support/ScriptedPrompt.h"
#include "support/Together.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::addReaders;
using shelvar::test::contentsOf;
using shelvar::test::contentsOfBackup;
using shelvar::test::Desk;
using shelvar::test::ScriptedPrompt;

namespace {

// Backs up into folder at the test clock plus second, so a later backup in the same folder can
// carry a later time stamp; returns the path Backup reports.
QString backUp(Db& db, const QString& folder, int second = 0)
{
    const Backup::Result made = Backup(db).run(folder, test::testNow().addSecs(second));
    EXPECT_TRUE(made.ok) << qPrintable(made.problem);
    return made.path;
}

int schemaIndexes(const Db& db)
{
    // Counts the periodical reservation index in the engine's catalogue: 1 when present, 0 once
    // dropped.
    return db.scalar(db.kind() == DbEngine::Sqlite
                         ? QStringLiteral("select count(*) from sqlite_master where name = '期刊_预定到期时间_编号'")
                         : QStringLiteral("select count(*) from pg_indexes where indexname = '期刊_预定到期时间_编号'"))
        .toInt();
}

// The files that keep a replaced database: beside the embedded file, or in the backup folder.
QStringList keptFiles(const Desk& d, const QString& folder)
{
    // On SQLite the kept file lies in the test database's directory; on the server it lies in the
    // backup folder.
    const QString where = d.t.location().kind == DbEngine::Sqlite ? d.t.dir() : folder;
    return QDir(where).entryList({QStringLiteral("*.before-restore-*")}, QDir::Files);
}

} // namespace

TEST(Restore, ABackupTakenWhileAnotherConnectionWritesComesBackWhole)
{
    Desk d;
    addReaders(d.db(), 0, 1000);
    QTemporaryDir folder;
    QString path;
    // The backup runs while another connection adds 1000 readers; written is the reader total once
    // the writer stops, which the count check below relies on.
    const int written = test::whileAnotherConnectionWrites(d.t.location(), 1000, [&](Db& db) { path = backUp(db, folder.path()); });
    const test::Contents snapshot = contentsOfBackup(path, d.db().kind());
    const int readers = int(snapshot.value(QStringLiteral("读者库")).size());
    EXPECT_GE(readers, 1000);
    // The writer commits in batches of 20, and the starting 1000 is 50 batches, so a snapshot
    // taken between commits holds a multiple of 20. Any other remainder would mean a half-seen
    // batch.
    EXPECT_EQ(readers % 20, 0); // whole batches only

    // Changes after the backup, seen by another workstation as well.
    addReaders(d.db(), written, 7);
    d.db().execute(QStringLiteral("delete from 读者库 where 读者编号 = ?"), {QStringLiteral("R000001")});
    const test::Contents replaced = contentsOf(d.db());
    // A second connection opened before the restore must see the restored rows afterwards.
    auto other = Db::open(d.t.location());
    ASSERT_EQ(other->scalar(QStringLiteral("select count(*) from 读者库")).toInt(), written + 7 - 1);

    Restore restore(d.db());
    // The restore is stamped one minute after the backup, and the same time goes into keptPath
    // below to predict the kept file's name.
    const Restore::Result result = restore.run(path, test::testNow().addSecs(60));
    ASSERT_TRUE(result.ok) << qPrintable(result.problem);
    EXPECT_EQ(result.upgradeSteps, 0);
    EXPECT_EQ(contentsOf(d.db()), snapshot);
    EXPECT_EQ(other->scalar(QStringLiteral("select count(*) from 读者库")).toInt(), readers);
    // The replaced database is kept, whole and openable.
    EXPECT_EQ(result.kept, restore.keptPath(path, test::testNow().addSecs(60)));
    // The kept file opens as a backup and holds exactly what the restore replaced.
    EXPECT_EQ(contentsOfBackup(result.kept, d.db().kind()), replaced);
    // Both connections carry on writing.
    addReaders(d.db(), 900000, 1);
    addReaders(*other, 900001, 1);
    EXPECT_EQ(d.count("select count(*) from 读者库"), readers + 2);
}

TEST(Restore, AnOlderBackupIsUpgradedAfterwards)
{
    Desk d;
    QTemporaryDir folder;
    // The shape of version 4: without the reservation indexes.
    d.db().exec(QStringLiteral("drop index 图书_预定到期时间_编号"));
    d.db().exec(QStringLiteral("drop index 期刊_预定到期时间_编号"));
    d.db().execute(QStringLiteral("update shelvar_schema set version = 4"));
    const QString old = backUp(d.db(), folder.path());
    // Migration brings the live database back to the current version, one step per version, so the
    // restore below starts from the current shape.
    ASSERT_EQ(schema::migrate(d.db()), schema::kCurrentVersion - 4);
    ASSERT_EQ(schemaIndexes(d.db()), 1);

    const Restore::Result result = Restore(d.db()).run(old, test::testNow());
    ASSERT_TRUE(result.ok) << qPrintable(result.problem);
    // The restored version-4 data needs the same number of steps, and the periodical index is
    // recreated.
    EXPECT_EQ(result.upgradeSteps, schema::kCurrentVersion - 4);
    EXPECT_EQ(schema::version(d.db()), schema::kCurrentVersion);
    EXPECT_EQ(schemaIndexes(d.db()), 1);
}

TEST(Restore, RefusesWhatIsNotASoundBackupOfThisKindAndChangesNothing)
{
    Desk d;
    addReaders(d.db(), 0, 300);
    QTemporaryDir folder;
    const bool embedded = d.db().kind() == DbEngine::Sqlite;
    const QString good = backUp(d.db(), folder.path());
    // Writes the bytes to a file in the backup folder and returns its path.
    auto writeFile = [&](const QString& name, const QByteArray& bytes) {
        QFile f(folder.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // A backup of a database this program is too old for.
    d.db().execute(QStringLiteral("update shelvar_schema set version = 99"));
    const QString newer = backUp(d.db(), folder.path(), 1);
    d.db().execute(QStringLiteral("update shelvar_schema set version = ?"), {schema::kCurrentVersion});
    // A database of another program: on the server, the dump of an empty one.
    QString foreign;
    if (embedded) {
        auto other = Db::open(DbLocation::sqlite(folder.filePath(QStringLiteral("other.db"))));
        other->exec(QStringLiteral("create table t(a)"));
        foreign = other->location().path;
    } else {
        test::TestDb empty(test::TestDb::Shape::Empty);
        foreign = folder.filePath(QStringLiteral("other.dump"));
        // On the server, this file is a custom-format pg_dump of a test database of Empty shape.
        ASSERT_TRUE(backuptools::runPg(Backup::findPgDump(), {QStringLiteral("--format=custom"), QStringLiteral("--file=") + foreign},
                                       &empty.location()).ok);
    }
    // The other engine's backup.
    QString otherKind;
    if (embedded) {
        // The file begins with the PGDMP mark of a pg_dump custom archive, followed by padding.
        otherKind = writeFile(QStringLiteral("server.dump"), QByteArrayLiteral("PGDMP\x01\x0e\x00") + QByteArray(500, 'x'));
    } else {
        otherKind = folder.filePath(QStringLiteral("book.db"));
        // On the server, the other engine's backup is a freshly created SQLite database file.
        schema::createFile(otherKind);
    }

    struct Case {
        const char* what;
        QString file;
        QString says;
    };
    QList<Case> cases{
        {"missing", folder.filePath(QStringLiteral("gone.db")), QStringLiteral("找不到备份文件")},
        {"text", writeFile(QStringLiteral("notes.db"), "not a database"), QStringLiteral("不是数据库备份文件")},
        {"empty", writeFile(QStringLiteral("empty.db"), {}), QStringLiteral("不是数据库备份文件")},
        {"damaged", test::damagedCopy(good, folder.path()),
         embedded ? QStringLiteral("已损坏") : QStringLiteral("检查没有通过")},
        {"other engine", otherKind,
         embedded ? QStringLiteral("是 PostgreSQL 服务器的备份") : QStringLiteral("是本机数据库(SQLite)的备份")},
        {"another program's", foreign, QStringLiteral("图书管理系统的数据")},
        {"newer", newer, QStringLiteral("来自较新版本的程序")},
    };
    // Only the embedded engine has a live file that could be picked by mistake, either the
    // database itself or its -wal file.
    if (embedded) {
        cases.append({"the live database", d.t.location().path, QStringLiteral("是正在使用的数据库")});
        cases.append({"its log", d.t.location().path + QStringLiteral("-wal"), QStringLiteral("是正在使用的数据库")});
    } else {
        // A plain-text pg_dump header marks an SQL text backup, which must be refused.
        cases.append({"an earlier text dump", writeFile(QStringLiteral("old.sql"), "--\n-- PostgreSQL database dump\n--\n"),
                      QStringLiteral("SQL 文本备份")});
    }
    const test::Contents before = contentsOf(d.db());
    // Locks held on the live file before the refusals; the count must be the same afterwards.
    const int locks = embedded ? test::locksHeldOn(d.t.location().path) : 0;
    Restore restore(d.db());
    for (const Case& c : cases) {
        // problemWith must give the same reason as the refused run. Each refusal must also end
        // with the no-change sentence and keep no file.
        EXPECT_TRUE(restore.problemWith(c.file).contains(c.says)) << c.what << ": " << qPrintable(restore.problemWith(c.file));
        const Restore::Result result = restore.run(c.file, test::testNow());
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_TRUE(result.problem.contains(c.says)) << c.what << ": " << qPrintable(result.problem);
        EXPECT_TRUE(result.problem.endsWith(QStringLiteral("当前数据库没有改动。"))) << c.what;
        EXPECT_TRUE(result.kept.isEmpty()) << c.what;
    }
    if (embedded) {
        // A window part way through reading the database holds it open.
        QSqlQuery reading(d.db().connection());
        reading.setForwardOnly(true);
        ASSERT_TRUE(reading.exec(QStringLiteral("select 读者编号 from 读者库")));
        ASSERT_TRUE(reading.next());
        const Restore::Result result = restore.run(good, test::testNow());
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.problem.contains(QStringLiteral("正在读取数据库"))) << qPrintable(result.problem);
    }
    EXPECT_EQ(contentsOf(d.db()), before);
    EXPECT_EQ(keptFiles(d, folder.path()), QStringList{});
    if (embedded) {
        EXPECT_EQ(test::locksHeldOn(d.t.location().path), locks);
    }
    // The sound backup still passes the check after all the refusals.
    EXPECT_EQ(restore.problemWith(good), QString());
}

TEST(BackupWindow, RestoresTheChosenBackupAfterConfirmation)
{
    Desk d;
    addReaders(d.db(), 0, 10);
    QTemporaryDir folder;
    // The window takes the database and the test clock, which fixes the backup's time stamp and so
    // the file name used below.
    TBackUpAccessFm w(d.db(), d.clock);
    EXPECT_EQ(w.RestoreButton->text(), QStringLiteral("恢复"));
    ScriptedPrompt prompt;
    w.setFolder(folder.path());
    w.Button1->click();
    ASSERT_EQ(prompt.messages, QStringList{QStringLiteral("备份成功!")});
    const test::Contents backedUp = contentsOf(d.db());
    addReaders(d.db(), 10, 5);

    // Declining the confirmation changes nothing.
    prompt.messages.clear();
    w.FileListBox1->setCurrentRow(0);
    w.RestoreButton->click();
    ASSERT_EQ(prompt.messages.size(), 1);
    // The confirmation names the chosen file by its native path; no answer is queued, so it is
    // declined and the fifteen readers stay.
    EXPECT_TRUE(prompt.messages[0].contains(QDir::toNativeSeparators(folder.filePath(Backup::fileName(d.db().kind(), test::testNow())))));
    EXPECT_EQ(d.count("select count(*) from 读者库"), 15);
    EXPECT_EQ(keptFiles(d, folder.path()), QStringList{});

    // Locks on the live file before the confirmed restore; the restore must release whatever it
    // took.
    const int locks = d.db().kind() == DbEngine::Sqlite ? test::locksHeldOn(d.t.location().path) : 0;
    prompt.messages.clear();
    prompt.answers << true;
    w.RestoreButton->click();
    ASSERT_EQ(prompt.messages.size(), 2);
    const QStringList kept = keptFiles(d, folder.path());
    ASSERT_EQ(kept.size(), 1);
    // Both the first message and the success message name the one kept file.
    EXPECT_TRUE(prompt.messages[0].contains(kept[0])) << qPrintable(prompt.messages[0]);
    EXPECT_TRUE(prompt.messages[1].startsWith(QStringLiteral("恢复成功!"))) << qPrintable(prompt.messages[1]);
    EXPECT_TRUE(prompt.messages[1].contains(kept[0]));
    EXPECT_EQ(contentsOf(d.db()), backedUp);
    if (d.db().kind() == DbEngine::Sqlite) {
        EXPECT_EQ(test::locksHeldOn(d.t.location().path), locks);
    }

    // A file picked outside the list, and damaged: refused after the confirmation.
    const QString damaged = test::damagedCopy(folder.filePath(Backup::fileName(d.db().kind(), test::testNow())), folder.path());
    // With no row selected, the window asks for a file through the text prompt, which is given the
    // damaged copy.
    w.FileListBox1->setCurrentRow(-1);
    prompt.messages.clear();
    prompt.texts << damaged;
    prompt.answers << true;
    w.RestoreButton->click();
    ASSERT_EQ(prompt.messages.size(), 2);
    // The damaged file is refused only after confirmation, and the contents stay as restored.
    EXPECT_TRUE(prompt.messages[1].startsWith(QStringLiteral("恢复失败!"))) << qPrintable(prompt.messages[1]);
    EXPECT_EQ(contentsOf(d.db()), backedUp);
}
