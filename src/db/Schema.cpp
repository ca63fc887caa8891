#include "db/Schema.h"

#include "db/Db.h"
#include "db/Money.h"
#include "db/Password.h"

#include <QFile>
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
    text.remove(QRegularExpression(QStringLiteral("--[^\n]*")));
    static const QRegularExpression word(QStringLiteral("\\{([A-Z]+)\\}"));
    QString out;
    qsizetype last = 0;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        const QString type = db.dialect().columnType(m.captured(1));
        if (type.isEmpty())
            throw DbError(QStringLiteral("unknown column type %1 in the schema").arg(m.captured(0)));
        out += type;
        last = m.capturedEnd();
    }
    out += text.mid(last);
    QStringList statements;
    for (const QString& s : out.split(u';')) {
        const QString t = s.trimmed();
        if (!t.isEmpty())
            statements << t;
    }
    return statements;
}

namespace {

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
    db.transact([&] {
        for (const QString& statement : createStatements(db))
            db.exec(statement);
        createTextIndexes(db);
        db.exec(QStringLiteral("create table shelvar_schema (version integer not null)"));
        db.execute(QStringLiteral("insert into shelvar_schema(version) values (?)"), {kCurrentVersion});
        insertRequiredRows(db);
    });
}

int version(const Db& db)
{
    if (!db.hasTable(QStringLiteral("shelvar_schema")))
        return 0;
    return db.scalar(QStringLiteral("select max(version) from shelvar_schema")).toInt();
}

int migrate(Db& db, const std::vector<Step>& steps)
{
    const int from = version(db);
    if (from == 0)
        return 0;
    int ran = 0;
    for (const Step& step : steps) {
        if (step.version <= from)
            continue;
        db.transact([&] {
            step.apply(db);
            db.execute(QStringLiteral("update shelvar_schema set version = ?"), {step.version});
        });
        ++ran;
    }
    return ran;
}

const std::vector<Step>& steps()
{
    // Version 1 is the first shape; each later shape adds its step here, and
    // create() makes the latest shape directly.
    static const std::vector<Step> all{
        {2, [](Db& db) { createTextIndexes(db); }},
        {3, [](Db& db) { db.exec(QStringLiteral("create index if not exists 图书_分类号_zch on 图书(分类号, zch)")); }},
    };
    return all;
}

const std::vector<TextIndex>& textIndexes()
{
    static const std::vector<TextIndex> all{
        {QStringLiteral("图书"), QStringLiteral("编号"),
         {QStringLiteral("名称"), QStringLiteral("作者"), QStringLiteral("出版社"), QStringLiteral("索书号"),
          QStringLiteral("isbn")}},
        {QStringLiteral("期刊"), QStringLiteral("编号"),
         {QStringLiteral("名称"), QStringLiteral("出版社"), QStringLiteral("ISSN"), QStringLiteral("国内统一刊号")}},
        {QStringLiteral("读者库"), QStringLiteral("读者编号"),
         {QStringLiteral("读者姓名"), QStringLiteral("单位部门"), QStringLiteral("住址"), QStringLiteral("联系电话"),
          QStringLiteral("证件号码"), QStringLiteral("备注")}},
    };
    return all;
}

namespace {

void createFts5Index(Db& db, const TextIndex& index)
{
    const QString t = index.table;
    const QString fts = t + QStringLiteral("_fts");
    const QString cols = index.columns.join(QStringLiteral(", "));
    const auto prefixed = [&](const QString& prefix) {
        QStringList out;
        for (const QString& c : index.columns)
            out << prefix + c;
        return out.join(QStringLiteral(", "));
    };
    db.exec(QStringLiteral("create virtual table %1 using fts5(%2, content='%3', tokenize='trigram')").arg(fts, cols, t));
    db.exec(QStringLiteral("insert into %1(%1) values ('rebuild')").arg(fts));
    db.exec(QStringLiteral("create trigger %1_ai after insert on %2 begin "
                           "insert into %1(rowid, %3) values (new.rowid, %4); end")
                .arg(fts, t, cols, prefixed(QStringLiteral("new."))));
    db.exec(QStringLiteral("create trigger %1_ad after delete on %2 begin "
                           "insert into %1(%1, rowid, %3) values ('delete', old.rowid, %4); end")
                .arg(fts, t, cols, prefixed(QStringLiteral("old."))));
    db.exec(QStringLiteral("create trigger %1_au after update of %3 on %2 begin "
                           "insert into %1(%1, rowid, %3) values ('delete', old.rowid, %4); "
                           "insert into %1(rowid, %3) values (new.rowid, %5); end")
                .arg(fts, t, cols, prefixed(QStringLiteral("old.")), prefixed(QStringLiteral("new."))));
}

bool loadTrigramExtension(Db& db)
{
    // A refused statement spoils the server's transaction: try it under a savepoint.
    db.exec(QStringLiteral("savepoint shelvar_trgm"));
    try {
        db.exec(QStringLiteral("create extension if not exists pg_trgm"));
        db.exec(QStringLiteral("release savepoint shelvar_trgm"));
        return true;
    } catch (const DbError& e) {
        db.exec(QStringLiteral("rollback to savepoint shelvar_trgm"));
        qWarning("pg_trgm is not available; text searches scan: %s", qPrintable(e.message()));
        return false;
    }
}

} // namespace

void createTextIndexes(Db& db)
{
    if (db.kind() == DbEngine::Sqlite) {
        for (const TextIndex& index : textIndexes())
            createFts5Index(db, index);
        return;
    }
    if (!loadTrigramExtension(db))
        return;
    for (const TextIndex& index : textIndexes()) {
        for (const QString& c : index.columns)
            db.exec(QStringLiteral("create index %1_%2_trgm on %1 using gin (%2 gin_trgm_ops)").arg(index.table, c));
    }
}

int migrate(Db& db)
{
    return migrate(db, steps());
}

} // namespace shelvar::schema
