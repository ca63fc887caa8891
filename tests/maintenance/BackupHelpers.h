#pragma once

#include "db/Db.h"
#include "maintenance/Backup.h"
#include "maintenance/BackupTools.h"
#include "support/TestDb.h"
#include "support/Together.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

namespace shelvar::test {

// Every table's rows, each row as one text, sorted: two databases hold the
// same data when these are equal.
using Contents = QMap<QString, QStringList>;

inline Contents contentsOf(const Db& db)
{
    const QString tables = db.kind() == DbEngine::Sqlite
        ? QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite_%' "
                         "and name not like '%_fts%'")
        : QStringLiteral("select table_name from information_schema.tables where table_schema = 'public' "
                         "and table_type = 'BASE TABLE'");
    Contents out;
    for (const QVariantList& table : db.rows(tables)) {
        const QString name = table.value(0).toString();
        QStringList rows;
        for (const QVariantList& row : db.rows(QStringLiteral("select * from \"%1\"").arg(name))) {
            QStringList values;
            for (const QVariant& v : row)
                values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            rows << values.join(u'\x1f');
        }
        rows.sort();
        out.insert(name, rows);
    }
    return out;
}

// What a backup file holds, read apart from the restore under test: the
// SQLite copy opened as it is, a dump loaded by pg_restore into a new
// empty database.
inline Contents contentsOfBackup(const QString& file, DbEngine kind)
{
    if (kind == DbEngine::Sqlite) {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.db"));
        EXPECT_TRUE(QFile::copy(file, copy));
        return contentsOf(*Db::open(DbLocation::sqlite(copy)));
    }
    TestDb fresh(TestDb::Shape::Empty);
    const auto loaded = backuptools::runPg(Backup::findPgRestore(), {QStringLiteral("--no-owner"), file}, &fresh.location());
    EXPECT_TRUE(loaded.ok) << qPrintable(loaded.problem);
    return contentsOf(fresh.db());
}

inline void addReaders(Db& db, int from, int count)
{
    db.transact([&] {
        for (int i = from; i < from + count; ++i)
            db.execute(QStringLiteral("insert into 读者库(读者编号, 读者姓名, 未还数量) values (?, ?, 0)"),
                       {QStringLiteral("R%1").arg(i, 6, 10, QChar(u'0')), QStringLiteral("读者%1").arg(i)});
    });
}

// Runs backUp on its own connection while another workstation registers
// readers in batches of 20, from number `from` on, the whole time; returns
// how many readers there are when both are done.
inline int whileAnotherConnectionWrites(const DbLocation& location, int from, const std::function<void(Db&)>& backUp)
{
    std::atomic<bool> copying{true};
    std::atomic<int> written{from};
    together(location, 2, [&](Db& db, int worker) {
        if (worker == 0) {
            while (copying) {
                addReaders(db, written, 20);
                written += 20;
            }
            return;
        }
        backUp(db);
        copying = false;
    });
    return written;
}

// Overwrites a few stretches in the body of a copy of file (its header left whole).
inline QString damagedCopy(const QString& file, const QString& folder)
{
    const QString copy = folder + QStringLiteral("/damaged-") + QFileInfo(file).fileName();
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(file, copy));
    QFile f(copy);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    const QByteArray head = f.read(18);
    if (head.startsWith("SQLite format 3")) {
        // Every page after the first loses its page header, so the damage
        // lands in pages in use whatever the file's layout.
        const int pageField = uchar(head[16]) << 8 | uchar(head[17]);
        const int pageSize = pageField == 1 ? 65536 : pageField;
        for (qint64 at = pageSize; at < size; at += pageSize) {
            f.seek(at);
            f.write(QByteArray(12, '\x5a'));
        }
        return copy;
    }
    for (const qint64 at : {size / 3, size / 2, size * 2 / 3, size - 200}) {
        f.seek(at);
        f.write(QByteArray(64, '\x5a'));
    }
    return copy;
}

} // namespace shelvar::test
