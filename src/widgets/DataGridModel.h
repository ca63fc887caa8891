#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include "widgets/GridQuery.h"

namespace shelvar {

class Db;

// How a column shows its values.
enum class GridFormat {
    Plain,   // as the value is
    Money,   // Money text: four places at most, no trailing zeros ("12.5")
    Integer, // the "0" format: a whole number
};

// One entry of the column table a window gives its grid. Fields match the
// query's columns without regard to case (the server folds names to lower case).
struct GridColumn {
    QString field;
    QString caption;
    bool hidden = false;
    GridFormat format = GridFormat::Plain;
    int width = 0; // pixels; 0 keeps the grid's own width
};

// A total shown in the grid's footer under one column, computed by the
// database over the filtered rows.
struct GridSummary {
    enum class Kind { Count, Sum };
    QString field;
    Kind kind = Kind::Count;
    GridFormat format = GridFormat::Plain; // sums: Money or Integer; Plain takes the column's format
    QString text = QStringLiteral("%1");   // "%1" stands for the value
};

// The rows of one query, read from the database a page at a time as the view
// asks for them: a cache of pages over a GridQuery plus the Qt model. Sorting
// and column filters become ORDER BY and WHERE over the base query used as a
// sub-select, with every value bound, always in a total order (sort, the
// window's default order, the key). A page next to one already read is read
// by seeking from its first or last row (keyset), the last page by reading
// the order backwards; OFFSET serves only a jump into the middle. The count
// and the footer totals are computed after the first page has been shown:
// until then rowCount() gives the rows read so far. Picture bytes are never
// kept: a list shows no pictures, and a window that does reads one itself.
class DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataGridModel(Db& db, QObject* parent = nullptr);

    Db& db() const { return db_; }

    // The column table; applies to the current and later queries.
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return columnTable_; }
    void setSummaries(const QList<GridSummary>& summaries);
    // The column that identifies a row: keeps the current row across a refresh
    // and makes the order of equal sort values stable. Defaults to the first column.
    void setKeyField(const QString& field, GridKey values = GridKey::MayBeEmpty);
    QString keyField() const;
    // The window's own order after the operator's sort (and before the key).
    void setDefaultOrder(const QList<GridOrderTerm>& terms) { defaultOrder_ = terms; }
    // A trigram index that serves contains-filters on some of the columns.
    void addTextIndex(const GridTextIndex& index) { textIndexes_ << index; }
    // Everything that decides the rows shown, as a value.
    const GridQuery& query() const { return query_; }

    // Sets the base query and runs it. Sort and filters stay for the columns
    // the new query still has. Throws DbError.
    void setQuery(const QString& sql, const QVariantList& params = {});
    QString baseSql() const { return baseSql_; }
    QVariantList baseParams() const { return baseParams_; }
    // Runs the query again with the same sort and filters. Throws DbError.
    void refresh();
    // Shows no rows until the next refresh or query.
    void clear();
    bool isCleared() const { return cleared_; }

    // Each of these runs the query again. Throws DbError; unknown fields are ignored.
    void setSort(const QString& field, Qt::SortOrder order);
    void clearSort();
    QString sortField() const; // empty when unsorted
    Qt::SortOrder sortOrder() const
    {
        return query_.sort() && query_.sort()->descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    void setFilter(const QString& field, const GridFilter& filter);
    void clearFilter(const QString& field);
    void clearFilters();
    std::optional<GridFilter> filter(const QString& field) const;

    // The statement behind the rows shown: base query, filters and order.
    QString effectiveSql() const { return query_.select().sql; }
    QVariantList effectiveParams() const { return query_.select().params; }

    // Computes the count and footer totals now if they are still to come.
    // Throws DbError.
    void ensureTotals();
    // The same, reporting a refusal through fetchFailed (once) instead of throwing.
    void ensureTotalsOrReport();
    bool totalsKnown() const { return !totalsPending_; }
    // Every row of the list (computes the count when it is still to come).
    int totalRowCount();

    // Column of a field (case-insensitive), -1 when the query has none.
    int columnOf(const QString& field) const;
    // The field's name as our code spells it (the column table's, else the driver's).
    QString fieldName(int column) const;
    QString caption(int column) const;
    GridFormat format(int column) const;
    bool isHidden(int column) const;
    int width(int column) const;

    // Every row of the list, typed, read by one forward-only statement (prints).
    // progress(rows read) returns false to stop; then the rows read so far are
    // returned. Pictures are left out. Throws DbError.
    QList<QVariantList> readAll(const std::function<bool(qint64)>& progress = {}) const;
    // A value as the database gave it for a column, typed as value() types it.
    QVariant typedValue(const QVariant& raw, int column) const { return typed(raw, column); }

    // Typed value of a cell (as Qt::EditRole gives it).
    QVariant value(int row, int column) const;
    QSqlRecord record(int row) const;
    // Text of a value as the column shows it.
    QString displayText(int column, const QVariant& typedValue) const;
    // Text of a value as the database gave it (one from distinctValues).
    QString displayStored(int column, const QVariant& stored) const { return displayText(column, typed(stored, column)); }
    // The first row whose field holds value, looking near hintRow first; -1 if
    // none. A key in a sorted list is found by the database, anything else by
    // reading at most the first 100,000 rows.
    int findRow(const QString& field, const QVariant& value, int hintRow = 0) const;

    // Up to limit distinct values of a column under the other columns' filters,
    // in ascending order (empty cells first, as an invalid QVariant). Throws DbError.
    QVariantList distinctValues(const QString& field, int limit = 1000) const;

    // The footer values, one per summary, computed at the last run.
    const QList<GridSummary>& summaries() const { return summaries_; }
    QVariant summaryValue(int index) const { return summaryValues_.value(index); }
    QString summaryText(int index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // About two screens of rows: the first page is what the first paint needs.
    static constexpr int kPageSize = 64;

signals:
    // A page could not be read while the view was showing rows.
    void fetchFailed(const QString& message);
    // The count and footer totals have arrived.
    void totalsChanged();

private:
    struct Column {
        QString sqlName; // as the driver names it: the only text that enters SQL
        QString name;
        QString caption;
        GridFormat format = GridFormat::Plain;
        bool hidden = false;
        int width = 0;
        QMetaType type;
    };
    struct Page {
        QList<QVariantList> rows;
        quint64 lastUse = 0;
    };

    void readColumns(const QSqlRecord& record);
    void rebuildQuery();
    void run();
    void runInsideReset(); // after beginResetModel()
    void computeTotals();
    QList<QVariantList> fetchRows(const GridStatement& statement, QSqlRecord* record = nullptr) const;
    QList<QVariantList> fetchSeek(const QList<GridStatement>& statements, int limit) const;
    const QVariantList* rowAt(int row) const;
    void fetchPagesFrom(int page) const;
    void storePages(int firstPage, const QList<QVariantList>& rows) const;
    QVariantList orderValues(const QVariantList& row) const;
    QVariant typed(const QVariant& raw, int column) const;
    int positionInOrder(const QVariant& keyValue);
    const Column* columnByName(const QString& field) const;

    Db& db_;
    QList<GridColumn> columnTable_;
    QList<GridSummary> summaries_;
    QString keyField_;
    GridKey keyValues_ = GridKey::MayBeEmpty;
    QString baseSql_;
    QVariantList baseParams_;
    QSqlRecord record_;
    QList<Column> columns_;
    QList<GridOrderTerm> defaultOrder_;
    QList<GridTextIndex> textIndexes_;
    GridQuery query_;
    QList<int> orderColumnIndexes_; // the columns of the order's terms
    bool cleared_ = true;
    int rowCount_ = 0;
    QVariantList summaryValues_;
    bool totalsPending_ = false;
    quint64 runGeneration_ = 0;

    mutable QHash<int, Page> pages_;
    mutable quint64 useCounter_ = 0;
    mutable int runEndPage_ = -1; // the page after the last run of pages read
    mutable int runLength_ = 1;   // pages read by the last statement
    mutable bool fetchBroken_ = false;
};

} // namespace shelvar
