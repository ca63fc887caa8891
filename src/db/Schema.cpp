/*
 * Builds and upgrades the database shape. createStatements reads the bundled SQL script, strips
 * its comments, puts the engine's column type in place of each braced placeholder and splits the
 * result into statements. create runs those statements, the trigram indexes, the version row and
 * the required rows in one transaction, and createFile does the same in a temporary SQLite file
 * that is renamed into place. migrate compares the recorded version with the numbered steps and
 * runs each newer step in its own transaction, rechecking the version under a row lock. The
 * text-index helpers walk textIndexes() and run whatever statements the dialect gives for each
 * table.
 */
#include "db/Schema.h"

#include "db/Db.h"
#include "db/Money.h"
#include "db/Password.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <QRegularExpression>

// Resources in a static library are registered by hand before first use.
static void loadSchemaResource()
{
    Q_INIT_RESOURCE(schema);
}

namespace shelvar::schema {

QStringList createStatements(const Db& db)
{
    loadSchemaResource();
    QFile file(QStringLiteral(":/schema/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("the schema resource is missing"));
    QString text = QString::fromUtf8(file.readAll());
    // Comments are removed before the split on ';', so a semicolon or placeholder inside a comment
    // cannot produce a stray statement or an unknown-type error. The pattern also matches "--"
    // inside a quoted literal, so the script relies on having none.
    text.remove(QRegularExpression(QStringLiteral("--[^\n]*")));
    // A placeholder is an upper-case word in braces; the captured word, without braces, is what
    // the dialect is asked to map to a column type.
    static const QRegularExpression word(QStringLiteral("\\{([A-Z]+)\\}"));
    QString out;
    qsizetype last = 0;
    // The text between matches is copied unchanged and the dialect's type replaces each
    // placeholder. last marks where the uncopied text starts, so the tail after the final match is
    // appended after the loop.
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        const QString type = db.dialect().columnType(m.captured(1));
        // An empty answer means the dialect knows no type for that word, and creation stops before
        // any statement runs.
        if (type.isEmpty())
            throw DbError(QStringLiteral("unknown column type %1 in the schema").arg(m.captured(0)));
        out += type;
        last = m.capturedEnd();
    }
    out += text.mid(last);
    QStringList statements;
    // Splitting on every ';' assumes no statement body or literal contains one. Empty pieces, such
    // as the one after the final ';', are dropped.
    for (const QString& s : out.split(u';')) {
        const QString t = s.trimmed();
        if (!t.isEmpty())
            statements << t;
    }
    return statements;
}

namespace {

// Seeds the rows a new database needs: one settings row, a super-administrator holding the hashed
// default password with every permission flag true, a default reader category, item level and
// currency. It runs inside create's transaction, so a failure here also undoes the tables.
void insertRequiredRows(Db& db)
{
    db.execute(QStringLiteral(
        "insert into 系统设置(图书馆名, 地址, 电话, 负责人, 超期每日罚金, 押金倍数, 赔损金额倍数, 开户费, "
        "借出时打印清单, 启用押金功能, 借阅数量限制功能, 启用超期罚金, 启用读者租金, 启用读者有效期, "
        "启用租金功能, 显示院系, 显示班级, 启用预定功能, 添加图书时条码重复自动显示数据, 借阅证背面文字, "
        "WebNotice, 归还焦点条形码, 归还焦点图书编号, 归还焦点读者编号, 借阅焦点编号, 借阅焦点条形码) "
        "values (?, '', '', '', ?, 1, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', ?, ?, ?, ?, ?)"),
        {QStringLiteral("图书馆"), QVariant::fromValue(Money::fromUnits(1000)), QVariant::fromValue(Money{}),
         false, false, true, true, false, false, false, false, false, false, false,
         true, false, false, false, true});
    // Two values plus 16 true flags give the 18 placeholders of the administrator insert below,
    // one per listed column.
    QVariantList admin{QStringLiteral("超级管理员"), password::hash(QString::fromLatin1(password::kDefault))};
    for (int i = 0; i < 16; ++i)
        admin << true;
    db.execute(QStringLiteral(
        "insert into 管理员(AdminName, pwd, qxadmin, qxdel, qxbk, qxrd, qxqk, qxwp, qxbkxg, qxrdxg, qxqkxg, "
        "qxDjXg, qxwpxg, qxborrow, qxReturn, qxSysSet, qxAddData, qxModifyStock) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), admin);
    db.execute(QStringLiteral("insert into 读者类别(类别名, 借阅数量限制, 借阅天数, 租金) values (?, ?, ?, ?)"),
               {QStringLiteral("普通"), 5, 30, QVariant::fromValue(Money{})});
    db.execute(QStringLiteral("insert into 物品级别(名称, 租金, 可借数量) values (?, ?, ?)"),
               {QStringLiteral("普通"), QVariant::fromValue(Money{}), 0});
    db.execute(QStringLiteral("insert into 币种(币种) values (?)"), {QStringLiteral("人民币")});
}

} // namespace

void create(Db& db)
{
    // One transaction covers everything, so a failing statement leaves no half-made shape. The
    // version row holds kCurrentVersion, so a later migrate on this database runs no step.
    db.transact([&] {
        for (const QString& statement : createStatements(db))
            db.exec(statement);
        createTextIndexes(db);
        db.exec(QStringLiteral("create table shelvar_schema (version integer not null)"));
        db.execute(QStringLiteral("insert into shelvar_schema(version) values (?)"), {kCurrentVersion});
        insertRequiredRows(db);
    });
}

void createFile(const QString& path, const std::function<void(Db&)>& beforeRename)
{
    const QFileInfo target(path);
    if (target.exists() && !(target.isFile() && target.size() == 0))
        throw DbError(QStringLiteral("%1 already exists").arg(target.absoluteFilePath()));
    // A random base-36 suffix keeps two creations at the same path from sharing one temporary
    // file.
    const QString temp = target.absoluteFilePath() + QStringLiteral(".creating-%1")
                             .arg(QRandomGenerator::global()->generate64(), 0, 36);
    // SQLite may leave -wal, -shm or -journal companions beside the file; on failure each of them
    // is removed together with the file.
    auto removeTemp = [&] {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(temp + QLatin1String(suffix));
    };
    try {
        {
            // The connection lives only in this inner block, so it is closed before the -wal check
            // and the rename see the file.
            auto db = Db::open(DbLocation::sqlite(temp));
            create(*db);
            if (beforeRename)
                beforeRename(*db);
            // One self-contained file: nothing may stay behind in a -wal file.
            db->exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
            // Leaving WAL mode after the truncating checkpoint lets SQLite remove the -wal file on
            // close; the check after the block confirms it is gone.
            db->exec(QStringLiteral("pragma journal_mode = delete"));
        }
        if (QFileInfo::exists(temp + QStringLiteral("-wal")))
            throw DbError(QStringLiteral("the new database could not be checkpointed"));
        // Only a zero-byte file accepted at the top can exist here. It is removed first because
        // QFile::rename does not overwrite an existing file.
        if (target.exists() && !QFile::remove(target.absoluteFilePath()))
            throw DbError(QStringLiteral("%1 cannot be replaced").arg(target.absoluteFilePath()));
        if (!QFile::rename(temp, target.absoluteFilePath()))
            throw DbError(QStringLiteral("%1 cannot be written").arg(target.absoluteFilePath()));
    } catch (...) {
        // Runs for any exception, including one thrown by beforeRename, and then rethrows it
        // unchanged.
        removeTemp();
        throw;
    }
}

int version(const Db& db)
{
    // A database without this table is reported as version 0, which migrate takes as a sign to
    // leave it alone.
    if (!db.hasTable(QStringLiteral("shelvar_schema")))
        return 0;
    // max() gives one answer even if the table somehow holds more than one row.
    return db.scalar(QStringLiteral("select max(version) from shelvar_schema")).toInt();
}

int migrate(Db& db, const std::vector<Step>& steps)
{
    const int from = version(db);
    if (from == 0)
        return 0;
    // known starts at kCurrentVersion, so a step list that ends below the program's own version
    // still accepts a database at that version. With steps up to 8, a database at 9 throws before
    // anything changes, while one at 8 returns 0.
    int known = kCurrentVersion;
    for (const Step& step : steps)
        known = std::max(known, step.version);
    if (from > known)
        throw SchemaError(QStringLiteral("这个数据库已由较新版本的程序升级(数据库第 %1 版,本程序只认识到第 %2 版)。\n"
                                         "请使用新版本的程序;本程序没有改动数据库。")
                              .arg(from)
                              .arg(known));
    int ran = 0;
    for (const Step& step : steps) {
        // Steps are taken in list order, so their versions must rise along the list; a step at or
        // below the version read at the start gets no transaction at all.
        if (step.version <= from)
            continue;
        try {
            const bool applied = db.transact([&] {
                // Taking the version row for writing first makes every other
                // workstation that starts the same upgrade wait here; once this
                // unit commits it reads the new version and skips the step.
                db.execute(QStringLiteral("update shelvar_schema set version = version"));
                // The version is read again after the lock is taken. If another workstation
                // committed this step meanwhile, the lambda returns false and nothing is applied
                // here.
                if (db.scalar(QStringLiteral("select max(version) from shelvar_schema")).toInt() >= step.version)
                    return false;
                step.apply(db);
                // The new version is written in the same transaction as the step, so the step and
                // its record commit or roll back together.
                db.execute(QStringLiteral("update shelvar_schema set version = ?"), {step.version});
                return true;
            });
            // ran counts only the steps this connection applied, not those another workstation
            // finished first.
            if (applied)
                ++ran;
        } catch (const DbError& e) {
            // version(db) is read again after the rollback, so the message shows the version
            // actually left. That can be above from when earlier steps of this call committed.
            throw SchemaError(QStringLiteral("数据库升级到第 %1 版失败,数据库仍是第 %2 版:\n%3")
                                  .arg(step.version)
                                  .arg(version(db))
                                  .arg(e.message()),
                              e.nativeCode(), e.statement());
        }
    }
    return ran;
}

namespace {

// The book list's contains-search on py (pinyin initials) joins the trigram index of 图书.
void indexBookPinyin(Db& db)
{
    // On SQLite the py column is added by dropping 图书_fts and its three triggers and rebuilding
    // them from textIndexes(), whose 图书 entry already lists py.
    if (db.kind() == DbEngine::Sqlite) {
        // An FTS5 table's columns are fixed: it is made again over the rows.
        for (const char* trigger : {"_fts_ai", "_fts_ad", "_fts_au"})
            db.exec(QStringLiteral("drop trigger if exists 图书%1").arg(QString::fromUtf8(trigger)));
        db.exec(QStringLiteral("drop table if exists 图书_fts"));
        // Only the 图书 entry is rebuilt; the other tables' full-text tables stay as they are.
        for (const TextIndex& index : textIndexes())
            if (index.table == QStringLiteral("图书"))
                for (const QString& statement : db.dialect().textIndexStatements(index.table, index.columns))
                    db.exec(statement);
        return;
    }
    try {
        // A savepoint: a server without pg_trgm keeps scanning, as createTextIndexes allows.
        db.transact([&] { db.exec(QStringLiteral("create index if not exists 图书_py_trgm on 图书 using gin (py gin_trgm_ops)")); });
    } catch (const DbError& e) {
        // The failure is only logged, so the step still records its version and the upgrade goes
        // on without this index.
        qWarning("the trigram index of 图书.py was not made; searches on py scan: %s", qPrintable(e.message()));
    }
}

// A sort on one of these columns orders ties by 编号: with the 编号 in the
// index the engine reads a sorted page in order instead of sorting each run
// of equal values. Each index takes the place of the column's own.
void indexSortsWithKey(Db& db, const QString& table, std::initializer_list<const char*> columns)
{
    // The composite index is created before the single-column one is dropped, so the column is
    // never left unindexed between the two statements. For 图书 and isbn the names are 图书_isbn_编号
    // and 图书_isbn.
    for (const char* column : columns) {
        const QString c = QString::fromUtf8(column);
        db.exec(QStringLiteral("create index if not exists %1_%2_编号 on %1(%2, 编号)").arg(table, c));
        db.exec(QStringLiteral("drop index if exists %1_%2").arg(table, c));
    }
}

} // namespace

const std::vector<Step>& steps()
{
    // Version 1 is the first shape; each later shape adds its step here, and
    // create() makes the latest shape directly.
    static const std::vector<Step> all{
        {2, [](Db& db) { createTextIndexes(db); }},
        {3, [](Db& db) { db.exec(QStringLiteral("create index if not exists 图书_分类号_zch on 图书(分类号, zch)")); }},
        {4, [](Db& db) { indexBookPinyin(db); }},
        {5, [](Db& db) {
             db.exec(QStringLiteral("create index if not exists 图书_预定到期时间 on 图书(预定到期时间)"));
             db.exec(QStringLiteral("create index if not exists 期刊_预定到期时间 on 期刊(预定到期时间)"));
         }},
        {6, [](Db& db) {
             // Triggers that let an import batch hold the trigram indexes.
             for (const TextIndex& index : textIndexes())
                 for (const QString& statement : db.dialect().textIndexKeeping(index.table, index.columns))
                     db.exec(statement);
         }},
        {7, [](Db& db) { indexSortsWithKey(db, QStringLiteral("图书"), {"条形码", "分类号", "入库时间", "isbn", "预定到期时间"}); }},
        {8, [](Db& db) { indexSortsWithKey(db, QStringLiteral("期刊"), {"条形码", "入库时间", "预定到期时间"}); }},
    };
    return all;
}

const std::vector<TextIndex>& textIndexes()
{
    // One list drives createTextIndexes, holdTextIndexes, releaseTextIndexes and steps 4 and 6.
    // Adding a column here changes what those statements cover on new databases and on later
    // steps.
    static const std::vector<TextIndex> all{
        {QStringLiteral("图书"), QStringLiteral("编号"),
         {QStringLiteral("名称"), QStringLiteral("作者"), QStringLiteral("出版社"), QStringLiteral("索书号"),
          QStringLiteral("isbn"), QStringLiteral("py")}},
        {QStringLiteral("期刊"), QStringLiteral("编号"),
         {QStringLiteral("名称"), QStringLiteral("出版社"), QStringLiteral("ISSN"), QStringLiteral("国内统一刊号")}},
        {QStringLiteral("读者库"), QStringLiteral("读者编号"),
         {QStringLiteral("读者姓名"), QStringLiteral("单位部门"), QStringLiteral("住址"), QStringLiteral("联系电话"),
          QStringLiteral("证件号码"), QStringLiteral("备注")}},
    };
    return all;
}

void createTextIndexes(Db& db)
{
    // An empty setup means the engine needs no extension. Otherwise the setup runs in a nested
    // transaction, so a refusal is caught without aborting the caller's transaction.
    const QString setup = db.dialect().textSearchSetup();
    if (!setup.isEmpty()) {
        try {
            db.transact([&] { db.exec(setup); }); // a savepoint: a refusal spoils nothing
        } catch (const DbError& e) {
            qWarning("the trigram search extension is not available; text searches scan: %s", qPrintable(e.message()));
            // No index statement is tried once the setup failed, so the caller's transaction
            // carries on without trigram indexes.
            return;
        }
    }
    for (const TextIndex& index : textIndexes())
        for (const QString& statement : db.dialect().textIndexStatements(index.table, index.columns))
            db.exec(statement);
}

void holdTextIndexes(Db& db)
{
    // The statements come from the dialect, one list per table. holdTextIndexes must run before
    // the batch's inserts and releaseTextIndexes after them, both in the same transaction.
    for (const TextIndex& index : textIndexes())
        for (const QString& statement : db.dialect().holdTextIndex(index.table))
            db.exec(statement);
}

void releaseTextIndexes(Db& db)
{
    for (const TextIndex& index : textIndexes())
        for (const QString& statement : db.dialect().releaseTextIndex(index.table, index.columns))
            db.exec(statement);
}

int migrate(Db& db)
{
    return migrate(db, steps());
}

} // namespace shelvar::schema
