/*
 * Keeps the 期刊 table. PeriodicalList searches and deletes issues, PeriodicalEntry prepares, checks
 * and inserts a new issue, and PeriodicalEdit loads, checks and saves the columns of one issue.
 * Values pass between them and the forms as ColumnValues maps keyed by column name, and the SQL
 * goes through db_ with bound parameters. store takes the parsed price as given, so
 * PeriodicalEntry::check must return empty before store is called.
 */
#include "catalogue/Periodicals.h"

#include "catalogue/CatalogueSearch.h"
#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "db/Money.h"

#include <QSqlRecord>

namespace shelvar {

namespace {

const QString kIssues = QStringLiteral("期刊");

QString priceRefusal(const QString& price)
{
    // An empty price passes here. PeriodicalEntry::check has already refused it, while
    // PeriodicalEdit::check lets it through.
    return price.isEmpty() || Money::parse(price) ? QString() : QStringLiteral("价格必须是数字!");
}

} // namespace

// ---- the list

QString PeriodicalList::allSql()
{
    return QStringLiteral("select * from 期刊");
}

QStringList PeriodicalList::searchFields()
{
    return {QStringLiteral("编号"), QStringLiteral("条形码"), QStringLiteral("名称"), QStringLiteral("存放位置")};
}

BookQuery PeriodicalList::search(const QString& field, const QString& value, bool exact) const
{
    BookQuery q;
    q.field = field;
    if (field.isEmpty() || value.isEmpty()) {
        q.refusal = incompleteText();
        return q;
    }
    // The field is looked up among the catalogue columns of 期刊. An unknown name gives a refusal
    // and no SQL.
    const auto column = catalogueColumn(db_, kIssues, field);
    if (!column) {
        q.refusal = unknownCatalogueFieldText(kIssues, field);
        return q;
    }
    const SearchCondition c = fieldCondition(db_, kIssues, *column, value, exact);
    // The value stays in params to be bound when the query runs, rather than being written into
    // the SQL.
    q.sql = allSql() + QStringLiteral(" where ") + c.sql;
    q.params = c.params;
    return q;
}

void PeriodicalList::deleteIssue(const QString& number) const
{
    db_.execute(QStringLiteral("delete from 期刊 where 编号 = ?"), {number});
}

// ---- entry

ColumnValues PeriodicalEntry::cleared()
{
    ColumnValues v;
    for (const char* c : {"编号", "名称", "条形码", "出版社", "存放位置", "分类", "二级分类", "简介", "ISSN",
                          "国内统一刊号", "邮发代号", "第几期", "总第几期", "py"})
        v[QString::fromUtf8(c)] = QString();
    // A new issue starts with level 普通, state 正常, a price of 0 and a count of one copy.
    v[QStringLiteral("物品级别")] = QStringLiteral("普通");
    v[QStringLiteral("状态")] = QStringLiteral("正常");
    v[QStringLiteral("价格")] = QStringLiteral("0");
    v[QStringLiteral("数量")] = QStringLiteral("1");
    return v;
}

std::optional<ColumnValues> PeriodicalEntry::copiedFrom(const QString& barcode) const
{
    // limit(1) takes a single row when several issues share the barcode.
    const auto r = db_.first(QStringLiteral("select * from 期刊 where 条形码 = ?") + db_.dialect().limit(1),
                             {barcode.trimmed()});
    if (!r)
        return std::nullopt;
    ColumnValues copied;
    // 编号, 条形码, 数量 and 状态 are not in this list, so they are never copied.
    for (const char* c : {"名称", "物品级别", "出版社", "存放位置", "分类", "二级分类", "ISSN", "国内统一刊号",
                          "邮发代号", "第几期", "总第几期", "价格", "py", "简介"}) {
        const QString column = QString::fromUtf8(c);
        const QVariant v = r->value(column);
        // A null column is left out of the map rather than entered as empty text.
        if (v.isNull())
            continue;
        if (column == QStringLiteral("价格"))
            copied[column] = Money::fromVariant(v).toString();
        else if (column == QStringLiteral("物品级别"))
            copied[column] = v.toString().trimmed();
        else
            copied[column] = v.toString();
    }
    return copied;
}

QString PeriodicalEntry::check(const ColumnValues& typed)
{
    // A box of blanks counts as empty: its trimmed text is what would be stored.
    for (const char* c : {"编号", "名称", "条形码", "数量", "价格", "物品级别"})
        if (typed.value(QString::fromUtf8(c)).trimmed().isEmpty())
            return requiredText();
    // 数量 is stored as text("数量").toInt(), so it has to be whole-number text here.
    if (!isWholeNumberText(typed.value(QStringLiteral("数量")).trimmed()))
        return QStringLiteral("数量必须是整数!");
    return priceRefusal(typed.value(QStringLiteral("价格")).trimmed());
}

void PeriodicalEntry::store(const ColumnValues& typed) const
{
    const auto text = [&](const char* column) { return typed.value(QString::fromUtf8(column)).trimmed(); };
    // Precondition: check returned empty, so the price parses. 借出次数 starts at 0, and 入库时间 is today
    // at 00:00.
    db_.execute(QStringLiteral(
                    "insert into 期刊(编号, 名称, 条形码, 出版社, 物品级别, 存放位置, 分类, 二级分类, 数量, ISSN, "
                    "国内统一刊号, 邮发代号, 第几期, 总第几期, 出版时间, 价格, py, 简介, 状态, 借出次数, 入库时间, 登记人) "
                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {text("编号"), text("名称"), text("条形码"), text("出版社"), text("物品级别"), text("存放位置"),
                 text("分类"), text("二级分类"), text("数量").toInt(), text("ISSN"), text("国内统一刊号"),
                 text("邮发代号"), text("第几期"), text("总第几期"), text("出版时间"),
                 QVariant::fromValue(*Money::parse(text("价格"))), text("py"), text("简介"), text("状态"), 0,
                 QDateTime(clock_.today(), QTime(0, 0)), state_.currentAdmin});
}

// ---- editing

QStringList PeriodicalEdit::editedColumns()
{
    QStringList columns;
    for (const char* c : {"编号", "名称", "条形码", "出版社", "物品级别", "存放位置", "数量", "国内统一刊号", "ISSN",
                          "分类", "邮发代号", "第几期", "总第几期", "出版时间", "py", "价格", "状态", "借出次数",
                          "入库时间", "二级分类", "简介"})
        columns << QString::fromUtf8(c);
    return columns;
}

std::optional<ColumnValues> PeriodicalEdit::load(const QString& number) const
{
    return loadRow(db_, kIssues, editedColumns(), number);
}

QString PeriodicalEdit::check(const ColumnValues& after)
{
    if (after.value(QStringLiteral("编号")).trimmed().isEmpty())
        return QStringLiteral("期刊编号不能为空!");
    // Unlike a new issue, these may be left empty, but any text given must be a whole number.
    for (const char* c : {"数量", "借出次数"}) {
        const QString n = after.value(QString::fromUtf8(c)).trimmed();
        if (!n.isEmpty() && !isWholeNumberText(n))
            return QString::fromUtf8(c) + QStringLiteral("必须是整数!");
    }
    return priceRefusal(after.value(QStringLiteral("价格")).trimmed());
}

void PeriodicalEdit::save(const QString& originalNumber, const ColumnValues& before, const ColumnValues& after) const
{
    // originalNumber is the 编号 the row was loaded under, and it is passed separately from the 编号
    // in after. The message is the one reported when that row is no longer in the database.
    saveChangedColumns(db_, {kIssues, editedColumns(),
                             QStringLiteral("这期期刊已不在数据库中(可能已被删除或改了编号),修改未保存。")},
                       originalNumber, before, after);
}

} // namespace shelvar
