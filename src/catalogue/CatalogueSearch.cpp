/*
 * Builds the condition of a one-field search on a catalogue table and checks the typed field name
 * against the table. fieldCondition chooses an exact or a contains comparison, and gives the
 * dialect the column's kind so that non-text columns are matched as the list displays them. When
 * the value is long enough for the trigram index, each text index covering the column narrows the
 * contains-match. The bound values always follow the order of the placeholders.
 */
#include "catalogue/CatalogueSearch.h"

#include "db/Db.h"
#include "db/Schema.h"

#include <QHash>

namespace shelvar {

namespace {

// How the lists show the columns that are not text (books and periodicals
// name theirs alike), for contains-searches.
Dialect::ValueKind kindOfItemColumn(const QString& column)
{
    // The table is built once, on first use; any column not listed counts as text.
    static const QHash<QString, Dialect::ValueKind> kinds{
        {QStringLiteral("zch"), Dialect::ValueKind::Integer},
        {QStringLiteral("数量"), Dialect::ValueKind::Integer},
        {QStringLiteral("借出次数"), Dialect::ValueKind::Integer},
        {QStringLiteral("价格"), Dialect::ValueKind::Decimal},
        {QStringLiteral("入库时间"), Dialect::ValueKind::DateTime},
        {QStringLiteral("预定到期时间"), Dialect::ValueKind::DateTime}};
    return kinds.value(column, Dialect::ValueKind::Text);
}

} // namespace

std::optional<QString> catalogueColumn(const Db& db, const QString& table, const QString& typed)
{
    return db.knownColumn(table, typed);
}

QString unknownCatalogueFieldText(const QString& table, const QString& typed)
{
    return QStringLiteral("没有“%1”这个%2字段，请从列表中选择查询字段。").arg(typed.trimmed(), table);
}

SearchCondition fieldCondition(const Db& db, const QString& table, const QString& column, const QString& value,
                               bool exact)
{
    // The value is bound exactly as typed, with no pattern.
    if (exact)
        return {column + QStringLiteral(" = ?"), {value}};
    SearchCondition c{db.dialect().contains(column, kindOfItemColumn(column)), {Dialect::containsPattern(value)}};
    if (!Dialect::servedByTrigrams(value))
        return c;
    // Each index of this table that covers the column (compared case-insensitively) appends its
    // own condition together with its own pattern, so the params stay in step with the
    // placeholders. An index for which the dialect returns no condition adds nothing, and the
    // plain contains-match stands.
    for (const schema::TextIndex& index : schema::textIndexes()) {
        if (index.table != table)
            continue;
        for (const QString& indexed : index.columns) {
            if (indexed.compare(column, Qt::CaseInsensitive) != 0)
                continue;
            const QString narrowed = db.dialect().textIndexCondition(index.key, index.table, index.key, indexed);
            if (!narrowed.isEmpty()) {
                c.sql += QStringLiteral(" and ") + narrowed;
                c.params << Dialect::textIndexPattern(value);
            }
        }
    }
    return c;
}

} // namespace shelvar
