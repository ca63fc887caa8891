#pragma once

#include "db/Dialect.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

namespace shelvar {

// A condition from a column's header: one value picked from the column, or a
// text the column must contain.
struct GridFilter {
    enum class Kind { Equals, Contains };
    Kind kind = Kind::Equals;
    QVariant value; // Equals: the stored value (null for empty cells); Contains: the text

    static GridFilter equals(const QVariant& value) { return {Kind::Equals, value}; }
    static GridFilter contains(const QString& text) { return {Kind::Contains, text}; }
};

// One statement with its values in order.
struct GridStatement {
    QString sql;
    QVariantList params;
};

// Whether a list's key column may hold empty cells. A key declared not null
// (a primary key) is ordered without a rule for empty cells, so that the
// embedded engine reads an index of (sorted column, key) in order.
enum class GridKey { MayBeEmpty, NeverEmpty };

// One term of a list's order.
struct GridOrderTerm {
    QString column; // as the driver names it
    bool descending = false;
};

// Where a trigram index serves contains-searches on a list's columns: the
// list's column keyColumn holds the key tableKey of table, and the index
// covers these columns of table under the same names.
struct GridTextIndex {
    QString table;
    QString tableKey;
    QString keyColumn;
    QStringList columns;
};

// What a list shows, as a value: the base statement, the column filters,
// the operator's sort, the window's default order and the key column. It
// builds every statement a list runs (a page, a seek from a row, the count
// and totals, the whole list for an export) with every value bound, always
// in a total order (sort, default order, key), so that reading page after
// page never skips or repeats a row. It knows no model and runs nothing.
//
// Only column names that came from the base statement's own record (given
// through setColumns) ever enter the SQL text.
class GridQuery {
public:
    GridQuery() = default;
    GridQuery(const Dialect& dialect, const QString& baseSql, const QVariantList& baseParams = {});

    QString baseSql() const { return baseSql_; }
    QVariantList baseParams() const { return baseParams_; }

    // The base statement's columns as the driver names them, with their kinds.
    // Sort, default order, key and filters that name no such column are dropped.
    void setColumns(const QList<QPair<QString, Dialect::ValueKind>>& columns);
    // The column's name as the driver gives it, or empty (case-insensitive).
    QString column(const QString& name) const;

    void setSort(const QString& column, bool descending);
    void clearSort() { sort_.reset(); }
    std::optional<GridOrderTerm> sort() const { return sort_; }
    // The window's own order, used after the sort.
    void setDefaultOrder(const QList<GridOrderTerm>& terms) { defaultOrder_ = terms; }
    // The column whose values are unique: the last word of every order.
    void setKey(const QString& column, GridKey values = GridKey::MayBeEmpty)
    {
        key_ = column;
        keyValues_ = values;
    }
    QString key() const;

    void setFilter(const QString& column, const GridFilter& filter);
    void clearFilter(const QString& column);
    void clearFilters() { filters_.clear(); }
    std::optional<GridFilter> filter(const QString& column) const;
    const QList<QPair<QString, GridFilter>>& filters() const { return filters_; }

    void addTextIndex(const GridTextIndex& index) { textIndexes_ << index; }

    // The total order: sort, default order, key, each column once.
    QList<GridOrderTerm> order() const;
    QStringList orderColumns() const;

    // Every row in order (exports, prints, the first page with a limit).
    GridStatement select(int limit = -1, qint64 offset = 0) const;
    // Rows after (or, backward, before) the row whose order columns hold
    // values (one per term of order()), nearest first, at most limit rows.
    // One or two statements to run in turn until limit rows are read: empty
    // cells need their own statement so that each one can follow an index.
    QList<GridStatement> seek(const QVariantList& values, bool backward, int limit) const;
    // The last rows of the list, the last one first.
    GridStatement tail(int limit, qint64 offset = 0) const;
    // How many rows come before the row whose order columns hold values.
    QList<GridStatement> countBefore(const QVariantList& values) const;
    // The row whose key holds the value (with the filters).
    GridStatement find(const QVariant& keyValue) const;
    // One row: count(*) then each expression of totals (e.g. "sum" of a column).
    GridStatement totals(const QList<QPair<QString, QString>>& aggregates) const;
    // Distinct values of a column under the other columns' filters, ascending.
    GridStatement distinct(const QString& column, int limit) const;

    static QString quoted(const QString& sqlName);

private:
    struct Where {
        QStringList conditions;
        QVariantList params;
    };
    Where where(const QString& skipColumn = {}) const;
    QString orderBy(const QList<GridOrderTerm>& terms) const;
    QString from() const;
    QList<GridStatement> seekIn(const QList<GridOrderTerm>& terms, const QVariantList& values, const QString& select,
                                const QString& tailSql) const;
    Dialect::ValueKind kindOf(const QString& column) const;

    const Dialect* dialect_ = nullptr;
    QString baseSql_;
    QVariantList baseParams_;
    QList<QPair<QString, Dialect::ValueKind>> columns_;
    std::optional<GridOrderTerm> sort_;
    QList<GridOrderTerm> defaultOrder_;
    QString key_;
    GridKey keyValues_ = GridKey::MayBeEmpty;
    QList<QPair<QString, GridFilter>> filters_;
    QList<GridTextIndex> textIndexes_;
};

} // namespace shelvar
