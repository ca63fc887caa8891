/*
 * Builds the reader list's search statements and serves small reader lookups. build checks the
 * chosen field against the reader table's known columns before splicing it into SQL, so only the
 * value and the dates travel as bound parameters. The result carries either sql with params in
 * placeholder order, or a refusal.
 */
#include "readers/ReaderSearch.h"

#include "db/Db.h"
#include "db/Schema.h"

#include <QHash>

namespace shelvar {

QString ReaderSearch::listColumns()
{
    return QStringLiteral("读者编号, 读者姓名, 性别, 类别, 单位部门, 住址, 联系电话, 班级, 院系, 有效证件, 证件号码, "
                          "累计借阅次数, 未还数量, 有效期, 状态, 备注, 密码, 卡内金额, 登记人, CardId, 登记日期, py");
}

QString ReaderSearch::allReadersSql()
{
    return QStringLiteral("select %1 from 读者库").arg(listColumns());
}

QByteArray ReaderSearch::photo(const QString& readerNo) const
{
    // A null pic converts to an empty array.
    return db_.scalar(photoSql(), {readerNo}).toByteArray();
}

QString ReaderSearch::cardBackText() const
{
    return db_.scalar(QStringLiteral("select 借阅证背面文字 from 系统设置")).toString();
}

void ReaderSearch::deleteReader(const QString& readerNo) const
{
    db_.execute(QStringLiteral("delete from 读者库 where 读者编号 = ?"), {readerNo});
}

ReaderQuery ReaderSearch::build(const QString& field, const QString& value, bool exact,
                                std::optional<std::pair<QDate, QDate>> registered) const
{
    ReaderQuery q;
    // Refused only when there is neither a field-and-value pair nor a date range; a range alone
    // suffices.
    if ((field.trimmed().isEmpty() || value.isEmpty()) && !registered) {
        q.refusal = QStringLiteral("请填写好查询条件!");
        return q;
    }
    const QString dateCondition = QStringLiteral("登记日期 >= ? and 登记日期 <= ?");
    const QString select = allReadersSql() + QStringLiteral(" where ");
    // An empty value here means the range is set, so registered can be dereferenced; the search is
    // by date only.
    if (value.isEmpty()) {
        q.sql = select + dateCondition;
        q.params = {registered->first, registered->second};
        return q;
    }
    QString column = field.trimmed();
    // The card-number caption maps to CardId and asks the caller to clear the value box; a refusal
    // below resets that flag.
    if (column == QStringLiteral("读者卡号")) {
        column = QStringLiteral("CardId");
        q.clearValueBox = true;
    }
    // A typed field must be one of the reader columns: it becomes part of the statement.
    const auto known = db_.knownColumn(QStringLiteral("读者库"), column);
    // pic is refused like an unknown column, compared without regard to case.
    if (!known || known->compare(QLatin1String("pic"), Qt::CaseInsensitive) == 0) {
        q.refusal = QStringLiteral("没有“%1”这个读者字段，请从列表中选择查询字段。").arg(column);
        q.clearValueBox = false;
        return q;
    }
    column = *known;
    if (exact) {
        q.sql = select + column + QStringLiteral(" = ?");
        q.params = {value};
    } else {
        // Numbers and dates are matched on the text the list shows, alike on
        // both engines; percent signs and underscores as typed.
        static const QHash<QString, Dialect::ValueKind> kinds{
            {QStringLiteral("累计借阅次数"), Dialect::ValueKind::Integer},
            {QStringLiteral("未还数量"), Dialect::ValueKind::Integer},
            {QStringLiteral("卡内金额"), Dialect::ValueKind::Decimal},
            {QStringLiteral("有效期"), Dialect::ValueKind::DateTime},
            {QStringLiteral("登记日期"), Dialect::ValueKind::DateTime}};
        // Columns absent from kinds are matched as text.
        q.sql = select + db_.dialect().contains(column, kinds.value(column, Dialect::ValueKind::Text));
        q.params = {Dialect::containsPattern(value)};
        // Three characters or more: the trigram index finds the candidates.
        for (const schema::TextIndex& index : schema::textIndexes()) {
            // Trigram conditions are added only for indexes on 读者库 that cover this column, and
            // only when servedByTrigrams accepts the value.
            if (index.table != QStringLiteral("读者库") || !index.columns.contains(column, Qt::CaseInsensitive)
                || !Dialect::servedByTrigrams(value))
                continue;
            const QString narrowed = db_.dialect().textIndexCondition(index.key, index.table, index.key, column);
            // An empty condition adds nothing, and the contains test alone decides; otherwise its
            // pattern is appended next to it so params stay aligned.
            if (!narrowed.isEmpty()) {
                q.sql += QStringLiteral(" and ") + narrowed;
                q.params << Dialect::textIndexPattern(value);
            }
        }
    }
    // The date bounds come last in both branches, matching the order of their placeholders.
    if (registered) {
        q.sql += QStringLiteral(" and ") + dateCondition;
        q.params << registered->first << registered->second;
    }
    return q;
}

} // namespace shelvar
