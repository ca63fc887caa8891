/*
 * Builds the statements and parameters for the book list's queries over 图书 and carries out its few
 * writes. The query methods only return a BookQuery (text, parameters, sort or a refusal) for the
 * caller to run. Any field the operator names is mapped to a real column of 图书 through bookColumn
 * before it enters the statement text, and typed values go in only as parameters. totalsText,
 * deleteBook and recommend run at once. StockCorrection checks a typed quantity, then store
 * changes 数量 and writes the admin log in one unit.
 */
#include "catalogue/BookList.h"

#include "config/LoginState.h"
#include "db/AdminLog.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "db/Gbk.h"
#include "db/Money.h"
#include "db/Schema.h"

#include <QHash>
#include <limits>

namespace shelvar {

namespace {

const QString kBooks = QStringLiteral("图书");

// How the list shows the columns that are not text, for contains-searches.
Dialect::ValueKind kindOfBookColumn(const QString& column)
{
    static const QHash<QString, Dialect::ValueKind> kinds{
        {QStringLiteral("zch"), Dialect::ValueKind::Integer},
        {QStringLiteral("数量"), Dialect::ValueKind::Integer},
        {QStringLiteral("借出次数"), Dialect::ValueKind::Integer},
        {QStringLiteral("价格"), Dialect::ValueKind::Decimal},
        {QStringLiteral("入库时间"), Dialect::ValueKind::DateTime},
        {QStringLiteral("预定到期时间"), Dialect::ValueKind::DateTime}};
    // A column not listed here counts as text; the kind is passed to the dialect's contains
    // condition.
    return kinds.value(column, Dialect::ValueKind::Text);
}

QString dateRange()
{
    return QStringLiteral("入库时间 >= ? and 入库时间 <= ?");
}

} // namespace

BookQuery BookList::initialQuery() const
{
    // The first 2000 by 编号 (the key, so 条形码 never decides) as a range of
    // the key, its end read once: the list then pages on the key's index.
    BookQuery q;
    q.sql = allSql();
    const QVariant last = db_.scalar(QStringLiteral("select 编号 from 图书 order by 编号") + db_.dialect().limit(1)
                                     + QStringLiteral(" offset 1999"));
    // With fewer than 2000 books the offset read gives nothing, and the query lists the whole
    // table without a where clause.
    if (last.isValid() && !last.isNull()) {
        q.sql += QStringLiteral(" where 编号 <= ?");
        q.params = {last};
    }
    return q;
}

QString BookList::allSql()
{
    return QStringLiteral("select * from 图书");
}

QString BookList::newestSql()
{
    // Only the 100 most recently entered books are listed, ties broken by 编号 descending.
    return QStringLiteral("select * from 图书 order by 入库时间 desc, 编号 desc limit 100");
}

QStringList BookList::searchFields()
{
    return {QStringLiteral("编号"), QStringLiteral("条形码"), QStringLiteral("名称"), QStringLiteral("索书号"),
            QStringLiteral("分类"), QStringLiteral("分类号"), QStringLiteral("二级分类"), QStringLiteral("存放位置"),
            QStringLiteral("作者"), QStringLiteral("译者"), QStringLiteral("来源")};
}

QStringList BookList::combinedFields()
{
    return {QStringLiteral("编号"), QStringLiteral("条形码"), QStringLiteral("名称")};
}

QStringList BookList::combinedOperators()
{
    return {QStringLiteral("="), QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<"), QStringLiteral("<=")};
}

std::optional<QString> BookList::bookColumn(const QString& typed) const
{
    // The table's columns are read from the catalogue once per connection
    // (two statements on the server), not at every search.
    static QHash<QString, QStringList> columnsOn;
    // The cache is keyed by connection name and keeps its entry for as long as the program runs.
    auto it = columnsOn.find(db_.connectionName());
    if (it == columnsOn.end())
        it = columnsOn.insert(db_.connectionName(), db_.columns(kBooks));
    for (const QString& c : *it) {
        // The match ignores case and returns the column as the catalogue spells it. For example,
        // "ISBN" finds isbn, and the statement uses the stored name.
        if (c.compare(typed.trimmed(), Qt::CaseInsensitive) == 0)
            return c;
    }
    return std::nullopt;
}

QString BookList::unknownFieldText(const QString& typed)
{
    return QStringLiteral("没有“%1”这个图书字段，请从列表中选择查询字段。").arg(typed.trimmed());
}

BookQuery BookList::search(const QString& field, const QString& value, bool exact,
                           std::optional<std::pair<QDate, QDate>> entered) const
{
    BookQuery q;
    // A blank field means 编号; the field is kept untrimmed here, and bookColumn trims it.
    q.field = field.trimmed().isEmpty() ? QStringLiteral("编号") : field;
    const QString v = value.trimmed();
    if (v.isEmpty() && !entered) {
        q.refusal = QStringLiteral("请填写好查询条件!");
        return q;
    }
    const QString select = allSql() + QStringLiteral(" where ");
    // A blank value with a date range searches only by 入库时间, with both dates inclusive.
    if (v.isEmpty()) {
        q.sql = select + dateRange();
        q.params = {entered->first, entered->second};
        return q;
    }
    // The field becomes part of the statement: only a column of 图书 passes.
    const auto column = bookColumn(q.field);
    if (!column) {
        q.refusal = unknownFieldText(q.field);
        return q;
    }
    if (exact) {
        q.sql = select + *column + QStringLiteral(" = ?");
        q.params = {v};
    } else {
        q.sql = select + db_.dialect().contains(*column, kindOfBookColumn(*column));
        q.params = {Dialect::containsPattern(v)};
        // Three characters or more: the trigram index finds the candidates.
        for (const schema::TextIndex& index : schema::textIndexes()) {
            // For each text index on 图书 covering the column, when the value suits trigrams,
            // indexed takes the index's own spelling of the column. A dialect that returns an
            // empty condition adds neither text nor parameter.
            if (index.table != kBooks || !index.columns.contains(*column, Qt::CaseInsensitive)
                || !Dialect::servedByTrigrams(v))
                continue;
            QString indexed;
            for (const QString& c : index.columns)
                if (c.compare(*column, Qt::CaseInsensitive) == 0)
                    indexed = c;
            const QString narrowed = db_.dialect().textIndexCondition(index.key, index.table, index.key, indexed);
            if (!narrowed.isEmpty()) {
                q.sql += QStringLiteral(" and ") + narrowed;
                q.params << Dialect::textIndexPattern(v);
            }
        }
    }
    // The date range comes last, so its two parameters follow all the others, in placeholder
    // order.
    if (entered) {
        q.sql += QStringLiteral(" and ") + dateRange();
        q.params << entered->first << entered->second;
    }
    return q;
}

BookQuery BookList::combined(const BookCondition& first, const BookCondition& second, const QString& orderField,
                             const QString& direction) const
{
    BookQuery q;
    // A blank first condition returns an empty query with no refusal, so there is nothing to run.
    if (first.field.trimmed().isEmpty() || first.value.trimmed().isEmpty())
        return q;
    QStringList conditions;
    const auto condition = [&](const BookCondition& c) -> bool {
        const auto column = bookColumn(c.field);
        if (!column) {
            q.refusal = unknownFieldText(c.field);
            return false;
        }
        if (!combinedOperators().contains(c.op)) {
            q.refusal = QStringLiteral("请从列表中选择比较符。");
            return false;
        }
        // Only the five listed operators reach this point, so column, operator and placeholder
        // join into text such as "编号>=?".
        conditions << *column + c.op + u'?';
        q.params << c.value.trimmed();
        return true;
    };
    if (!condition(first))
        return q;
    // The second condition is optional; it is added only when both its field and its value are
    // filled.
    if (!second.field.trimmed().isEmpty() && !second.value.trimmed().isEmpty() && !condition(second))
        return q;
    const auto order = bookColumn(orderField);
    if (!order) {
        q.refusal = unknownFieldText(orderField);
        return q;
    }
    const QString dir = direction.trimmed().toLower();
    if (dir != QLatin1String("asc") && dir != QLatin1String("desc")) {
        q.refusal = QStringLiteral("请从列表中选择排序方向。");
        return q;
    }
    // The sort is returned apart from the statement and is not added to sql.
    q.sortField = *order;
    q.sortDescending = dir == QLatin1String("desc");
    q.sql = allSql() + QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    return q;
}

QString BookList::totalsText() const
{
    // One pass over the table for the three figures.
    const auto r = db_.first(QStringLiteral("select count(编号), sum(数量), sum(数量 * 价格) from 图书"));
    QString text = QStringLiteral("总记录数:") + (r ? r->value(0).toString() : QStringLiteral("0"));
    // On an empty table the sums are NULL, so the text stops after the count, as in "总记录数:0".
    if (!r || r->value(1).isNull())
        return text;
    text += QStringLiteral(" 总数量:") + QString::number(r->value(1).toLongLong());
    if (r->value(2).isNull())
        return text;
    return text + QStringLiteral(" 总价格:") + Money::fromVariant(r->value(2)).toString();
}

void BookList::deleteBook(const QString& number) const
{
    db_.execute(QStringLiteral("delete from 图书 where 编号 = ?"), {number});
}

bool BookList::reasonFits(const QString& reason)
{
    // The length is counted in GBK bytes: 50 bytes hold, for example, 25 Chinese characters.
    return gbk::encode(reason).size() <= 50;
}

void BookList::recommend(const QString& number, const QString& admin, const QString& reason) const
{
    // The book's own columns as stored now, not as the list read them.
    db_.executeExpecting(1, QStringLiteral("这本图书已不在数据库中,未推荐。"),
                         QStringLiteral("insert into b_tuiJian(编号, 名称, 作者, 分类, 存放位置, 推荐人, memo) "
                                        "select 编号, 名称, 作者, 分类, 存放位置, ?, ? from 图书 where 编号 = ?"),
                         {admin, reason, number});
}

// ---- stock correction

QString StockCorrection::check(const QString& typed)
{
    // Blank text gives missingText. toLongLong refuses text such as "12a" or "1.5", and negative
    // values or values above the int maximum are refused too.
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return missingText();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!ok || n < 0 || n > std::numeric_limits<int>::max())
        return QStringLiteral("数量必须是整数!");
    return {};
}

void StockCorrection::store(const QString& number, const QString& typed) const
{
    // This assumes check has already passed on the same text.
    const int quantity = typed.trimmed().toInt();
    db_.transact([&] {
        // The row is read with the dialect's for-update clause in the same unit as the update. Its
        // 条形码 goes into the log, and a vanished book throws ChangeRefused before anything is
        // written.
        const auto book = db_.first(QStringLiteral("select 条形码 from 图书 where 编号 = ?") + db_.dialect().forUpdate(),
                                    {number});
        if (!book)
            throw ChangeRefused(QStringLiteral("这本图书已不在数据库中,库存未修改。"));
        db_.executeExpecting(1, QStringLiteral("这本图书已不在数据库中,库存未修改。"),
                             QStringLiteral("update 图书 set 数量 = ? where 编号 = ?"), {quantity, number});
        adminlog::write(db_, adminlog::kModifyStock, clock_.now(), state_.currentAdmin,
                        adminlog::modifyStockDetails(book->value(0).toString()));
    });
}

} // namespace shelvar
