/*
 * Builds the SQL text and bound values for a scrollable list over a base statement, which is
 * wrapped as a subquery, and runs nothing itself. Column filters become a where clause. The sort,
 * the default order and the key become one total order, and the seek statements use a row's values
 * in that order to read onward or back from that row. While no columns are known, column() passes
 * names through as given, so setColumns later rewrites every stored name to the driver's spelling
 * or drops it. Every statement binds its values in the same order: base values, then filter
 * values, then seek values.
 */
#include "widgets/GridQuery.h"

#include <functional>

namespace shelvar {

namespace {

// The name given to the wrapped base statement in from().
const QString kAlias = QStringLiteral("grid_rows");

bool isEmptyCell(const QVariant& v)
{
    // Both an invalid and a null QVariant count as an empty cell, which is matched with "is null"
    // rather than with a bound value.
    return !v.isValid() || v.isNull();
}

// A condition and its values, or nothing (a condition that never holds).
struct Cond {
    QString sql;
    QVariantList params;
    // A condition that is always false: conj absorbs it and disj drops it, so seek conditions are
    // built without writing a false test into the SQL.
    bool never = false;
};

Cond never()
{
    Cond c;
    c.never = true;
    return c;
}

Cond conj(const Cond& a, const Cond& b)
{
    // If either side is always false, the conjunction is too, and the values of both sides are
    // discarded.
    if (a.never || b.never)
        return never();
    // Values are joined in the same order as %1 and %2, so each ? keeps its value.
    return {QStringLiteral("(%1 and %2)").arg(a.sql, b.sql), a.params + b.params};
}

Cond disj(const Cond& a, const Cond& b)
{
    if (a.never)
        return b;
    if (b.never)
        return a;
    return {QStringLiteral("(%1 or %2)").arg(a.sql, b.sql), a.params + b.params};
}

} // namespace

// Only a pointer to the dialect is kept, so the Dialect must outlive this query.
GridQuery::GridQuery(const Dialect& dialect, const QString& baseSql, const QVariantList& baseParams)
    : dialect_(&dialect), baseParams_(baseParams)
{
    QString base = baseSql.trimmed();
    // Trailing semicolons are stripped one at a time, because the base is placed inside
    // parentheses by from(). For example, "select * from t ;;" becomes "select * from t".
    while (base.endsWith(u';'))
        base = base.chopped(1).trimmed();
    baseSql_ = base;
}

QString GridQuery::quoted(const QString& sqlName)
{
    QString escaped = sqlName;
    // Embedded quotes are doubled, so a"b becomes "a""b".
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

void GridQuery::setColumns(const QList<QPair<QString, Dialect::ValueKind>>& columns)
{
    columns_ = columns;
    // A sort on a column that is no longer present is dropped. Otherwise its name is rewritten to
    // the driver's spelling, for example price to Price.
    if (sort_) {
        const QString c = column(sort_->column);
        if (c.isEmpty())
            sort_.reset();
        else
            sort_->column = c;
    }
    QList<GridOrderTerm> order;
    for (GridOrderTerm t : defaultOrder_) {
        t.column = column(t.column);
        if (!t.column.isEmpty())
            order << t;
    }
    defaultOrder_ = order;
    // If no column matches, key_ becomes empty and key() then falls back to the first column.
    if (!key_.isEmpty())
        key_ = column(key_);
    QList<QPair<QString, GridFilter>> kept;
    for (const auto& f : filters_) {
        const QString c = column(f.first);
        if (!c.isEmpty())
            kept.append({c, f.second});
    }
    filters_ = kept;
}

QString GridQuery::column(const QString& name) const
{
    // With no columns known, any name is accepted unchanged.
    if (columns_.isEmpty())
        return name;
    for (const auto& c : columns_) {
        // The first case-insensitive match wins.
        if (c.first.compare(name, Qt::CaseInsensitive) == 0)
            return c.first;
    }
    return {};
}

Dialect::ValueKind GridQuery::kindOf(const QString& name) const
{
    for (const auto& c : columns_) {
        // An exact comparison, since callers pass names already resolved by column(). An unknown
        // name counts as Text.
        if (c.first == name)
            return c.second;
    }
    return Dialect::ValueKind::Text;
}

void GridQuery::setSort(const QString& name, bool descending)
{
    const QString c = column(name);
    // An unknown name is ignored, and the previous sort stays.
    if (c.isEmpty())
        return;
    sort_ = GridOrderTerm{c, descending};
}

QString GridQuery::key() const
{
    if (!key_.isEmpty())
        return key_;
    // Without an explicit key, the first column breaks ties. The result is empty only when no
    // columns are known.
    return columns_.isEmpty() ? QString() : columns_.first().first;
}

void GridQuery::setFilter(const QString& name, const GridFilter& filter)
{
    const QString c = column(name);
    if (c.isEmpty())
        return;
    // A column has at most one filter. Setting it again replaces the filter in place, keeping its
    // position in the where clause.
    for (auto& f : filters_) {
        if (f.first == c) {
            f.second = filter;
            return;
        }
    }
    filters_.append({c, filter});
}

void GridQuery::clearFilter(const QString& name)
{
    const QString c = column(name);
    // A name that resolves to empty removes nothing, since setFilter never stores an empty name.
    filters_.removeIf([&](const auto& f) { return f.first == c; });
}

std::optional<GridFilter> GridQuery::filter(const QString& name) const
{
    const QString c = column(name);
    for (const auto& f : filters_) {
        if (f.first == c)
            return f.second;
    }
    return std::nullopt;
}

QList<GridOrderTerm> GridQuery::order() const
{
    QList<GridOrderTerm> terms;
    const QString keyColumn = key();
    // The key follows the sort's direction, so that a descending sort is the
    // ascending one reversed and one index of (sorted column, key) serves
    // both. A key the window named identifies a row: terms after it never decide.
    bool keyAdded = false;
    // Skips empty and repeated columns, and every term once an explicit key has been added.
    const auto add = [&](GridOrderTerm t) {
        if (keyAdded || t.column.isEmpty())
            return;
        for (const GridOrderTerm& have : terms) {
            if (have.column == t.column)
                return;
        }
        if (t.column == keyColumn) {
            // Only a key set through setKey stops later terms. For example, with sort price desc,
            // default order [id asc, name asc] and key id, the terms are price desc, id desc, and
            // name is dropped.
            keyAdded = !key_.isEmpty();
            if (sort_)
                t.descending = sort_->descending;
        }
        terms << t;
    };
    if (sort_)
        add(*sort_);
    for (const GridOrderTerm& t : defaultOrder_)
        add(t);
    // The key goes last, unless it is already present, in which case this adds nothing.
    add({keyColumn, false});
    return terms;
}

QStringList GridQuery::orderColumns() const
{
    QStringList out;
    for (const GridOrderTerm& t : order())
        out << t.column;
    return out;
}

QString GridQuery::from() const
{
    // For example " from (select ...) grid_rows". The base values bind first because this text
    // precedes the where clause.
    return QStringLiteral(" from (%1) %2").arg(baseSql_, kAlias);
}

GridQuery::Where GridQuery::where(const QString& skipColumn) const
{
    Where w;
    for (const auto& [name, f] : filters_) {
        // distinct() passes its own column here so that column's filter is left out.
        if (name == skipColumn)
            continue;
        const QString col = quoted(name);
        if (f.kind == GridFilter::Kind::Contains) {
            const QString text = f.value.toString();
            w.conditions << dialect_->contains(col, kindOf(name));
            w.params << Dialect::containsPattern(text);
            // The contains condition always stays. When the text qualifies for trigrams, an extra
            // condition lets an index narrow the rows.
            if (!Dialect::servedByTrigrams(text))
                continue;
            // The first index that covers the column and whose key column resolves is used, and
            // the loop stops there even if the dialect returns no condition.
            for (const GridTextIndex& index : textIndexes_) {
                const QString keyColumn = column(index.keyColumn);
                if (keyColumn.isEmpty() || !index.columns.contains(name, Qt::CaseInsensitive))
                    continue;
                QString indexed;
                // The last case-insensitive match gives the spelling the index uses.
                for (const QString& c : index.columns) {
                    if (c.compare(name, Qt::CaseInsensitive) == 0)
                        indexed = c;
                }
                const QString cond = dialect_->textIndexCondition(quoted(keyColumn), index.table, index.tableKey, indexed);
                if (!cond.isEmpty()) {
                    w.conditions << cond;
                    w.params << Dialect::textIndexPattern(text);
                }
                break;
            }
        } else if (isEmptyCell(f.value)) {
            w.conditions << col + QStringLiteral(" is null");
        } else {
            w.conditions << col + QStringLiteral(" = ?");
            w.params << f.value;
        }
    }
    return w;
}

QString GridQuery::orderBy(const QList<GridOrderTerm>& terms) const
{
    QStringList parts;
    // keyColumn stays empty unless the key is NeverEmpty, so that every term, the key included,
    // goes through dialect_->orderTerm.
    const QString keyColumn = keyValues_ == GridKey::NeverEmpty ? key() : QString();
    for (const GridOrderTerm& t : terms) {
        // No rule for empty cells where there are none: the embedded engine
        // then reads an index of (sorted column, key) in order instead of sorting.
        if (t.column == keyColumn)
            parts << quoted(t.column) + (t.descending ? QStringLiteral(" desc") : QStringLiteral(" asc"));
        else
            parts << dialect_->orderTerm(quoted(t.column), t.descending);
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" order by ") + parts.join(QStringLiteral(", "));
}

static QString whereText(const QStringList& conditions)
{
    return conditions.isEmpty() ? QString() : QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}

static QString limitText(int limit, qint64 offset)
{
    QString out;
    // A negative limit means no limit, and a zero offset is left out. For example (-1, 0) gives
    // "", and (50, 100) gives " limit 50 offset 100".
    if (limit >= 0)
        out += QStringLiteral(" limit %1").arg(limit);
    if (offset > 0)
        out += QStringLiteral(" offset %1").arg(offset);
    return out;
}

GridStatement GridQuery::select(int limit, qint64 offset) const
{
    const Where w = where();
    return {QStringLiteral("select *") + from() + whereText(w.conditions) + orderBy(order()) + limitText(limit, offset),
            baseParams_ + w.params};
}

GridStatement GridQuery::tail(int limit, qint64 offset) const
{
    // Flipping every term makes the last rows come first, under the same filters.
    QList<GridOrderTerm> reversed = order();
    for (GridOrderTerm& t : reversed)
        t.descending = !t.descending;
    const Where w = where();
    return {QStringLiteral("select *") + from() + whereText(w.conditions) + orderBy(reversed) + limitText(limit, offset),
            baseParams_ + w.params};
}

// The rows that come after the values in the order of terms, as one or two
// conditions: the first term's empty cells get a condition of their own, so
// that each condition reads one range of an index on that column.
QList<GridStatement> GridQuery::seekIn(const QList<GridOrderTerm>& terms, const QVariantList& values,
                                       const QString& select, const QString& tailSql) const
{
    // after(i): the row sorts after the values on terms i.. given equal terms before i.
    std::function<Cond(int)> after = [&](int i) -> Cond {
        if (i >= terms.size())
            return never();
        const QString c = quoted(terms[i].column);
        // value() returns an invalid QVariant past the list's end, so missing values count as
        // empty cells.
        const QVariant v = values.value(i);
        Cond gt;
        Cond eq;
        if (isEmptyCell(v)) {
            eq = {c + QStringLiteral(" is null"), {}};
            // These conditions sort empty cells after every value in an ascending term and before
            // every value in a descending one.
            gt = terms[i].descending ? Cond{c + QStringLiteral(" is not null"), {}} : never();
        } else {
            eq = {c + QStringLiteral(" = ?"), {v}};
            gt = terms[i].descending ? Cond{c + QStringLiteral(" < ?"), {v}}
                                     : Cond{QStringLiteral("(%1 > ? or %1 is null)").arg(c), {v}};
        }
        // gt or (eq and the later terms). Past the last term after() is never, so a row equal on
        // every term, the starting row itself, is excluded.
        return disj(gt, conj(eq, after(i + 1)));
    };

    QList<Cond> segments;
    if (!terms.isEmpty()) {
        const QString c = quoted(terms[0].column);
        const QVariant v = values.value(0);
        const Cond rest = after(1);
        if (isEmptyCell(v)) {
            segments << conj({c + QStringLiteral(" is null"), {}}, rest);
            if (terms[0].descending)
                segments << Cond{c + QStringLiteral(" is not null"), {}};
        } else {
            const QString op = terms[0].descending ? QStringLiteral("<") : QStringLiteral(">");
            // With only one term, a plain strict comparison suffices.
            if (rest.never)
                segments << Cond{QStringLiteral("%1 %2 ?").arg(c, op), {v}};
            else
                segments << Cond{QStringLiteral("%1 %2= ? and (%1 %2 ? or %3)").arg(c, op, rest.sql),
                                 QVariantList{v, v} + rest.params};
            // In ascending order, empty cells follow every value, so they are read by a statement
            // of their own after the first.
            if (!terms[0].descending)
                segments << Cond{c + QStringLiteral(" is null"), {}};
        }
    }

    const Where w = where();
    QList<GridStatement> out;
    for (const Cond& s : segments) {
        // Segments that are always false are skipped, so the list can be empty. For example, with
        // an empty first value, an ascending first term and no later terms, there are no rows
        // after.
        if (s.never)
            continue;
        QStringList conditions = w.conditions;
        conditions << s.sql;
        // Each segment gets the full filters, with values bound in the order base, filters,
        // segment.
        out << GridStatement{select + from() + whereText(conditions) + tailSql, baseParams_ + w.params + s.params};
    }
    return out;
}

QList<GridStatement> GridQuery::seek(const QVariantList& values, bool backward, int limit) const
{
    QList<GridOrderTerm> terms = order();
    // Flipping every term turns "after" into "before" in the list's own order.
    if (backward) {
        for (GridOrderTerm& t : terms)
            t.descending = !t.descending;
    }
    // The order uses the possibly flipped terms, so the nearest rows come first.
    return seekIn(terms, values, QStringLiteral("select *"), orderBy(terms) + limitText(limit, 0));
}

QList<GridStatement> GridQuery::countBefore(const QVariantList& values) const
{
    QList<GridOrderTerm> terms = order();
    for (GridOrderTerm& t : terms)
        t.descending = !t.descending;
    // Rows after the given row in the reversed order are the rows before it. The segments never
    // overlap, so the count is the sum over the returned statements.
    return seekIn(terms, values, QStringLiteral("select count(*)"), {});
}

GridStatement GridQuery::find(const QVariant& keyValue) const
{
    Where w = where();
    // The key test is added after the filters, so a row that a filter hides is not found.
    w.conditions << quoted(key()) + QStringLiteral(" = ?");
    return {QStringLiteral("select *") + from() + whereText(w.conditions) + limitText(1, 0),
            baseParams_ + w.params + QVariantList{keyValue}};
}

GridStatement GridQuery::totals(const QList<QPair<QString, QString>>& aggregates) const
{
    // count(*) is always the first column, so aggregate i is read from column i + 1.
    QStringList exprs{QStringLiteral("count(*)")};
    for (const auto& [function, name] : aggregates)
        exprs << QStringLiteral("%1(%2)").arg(function, quoted(column(name)));
    const Where w = where();
    return {QStringLiteral("select ") + exprs.join(QStringLiteral(", ")) + from() + whereText(w.conditions),
            baseParams_ + w.params};
}

GridStatement GridQuery::distinct(const QString& name, int limit) const
{
    const QString c = quoted(column(name));
    // This column's own filter is skipped, so the list offers every value that the other filters
    // allow.
    const Where w = where(column(name));
    // Empty cells first, as the filter list shows them.
    return {QStringLiteral("select distinct %1").arg(c) + from() + whereText(w.conditions)
                + QStringLiteral(" order by %1 asc nulls first").arg(c) + limitText(limit, 0),
            baseParams_ + w.params};
}

} // namespace shelvar
