#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <optional>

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

// A condition from a column's header: one value picked from the column, or a
// text the column must contain.
struct GridFilter {
    enum class Kind { Equals, Contains };
    Kind kind = Kind::Equals;
    QVariant value; // Equals: the stored value (null for empty cells); Contains: the text

    static GridFilter equals(const QVariant& value) { return {Kind::Equals, value}; }
    static GridFilter contains(const QString& text) { return {Kind::Contains, text}; }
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
// asks for them. Sorting and column filters become ORDER BY and WHERE over the
// base query used as a sub-select, with every value bound.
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
    void setKeyField(const QString& field) { keyField_ = field; }
    QString keyField() const;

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
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    void setFilter(const QString& field, const GridFilter& filter);
    void clearFilter(const QString& field);
    void clearFilters();
    std::optional<GridFilter> filter(const QString& field) const;

    // The statement behind the rows shown: base query, filters and order.
    QString effectiveSql() const;
    QVariantList effectiveParams() const;

    // Column of a field (case-insensitive), -1 when the query has none.
    int columnOf(const QString& field) const;
    // The field's name as our code spells it (the column table's, else the driver's).
    QString fieldName(int column) const;
    QString caption(int column) const;
    GridFormat format(int column) const;
    bool isHidden(int column) const;
    int width(int column) const;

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

    static constexpr int kPageSize = 200;

signals:
    // A page could not be read while the view was showing rows.
    void fetchFailed(const QString& message);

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
    void dropUnknownSortAndFilters();
    void run();
    void runInsideReset(); // after beginResetModel()
    QString quoted(const QString& sqlName) const;
    QString whereClause(QVariantList& params, const QString& skipSqlName = {}) const;
    QString orderClause() const;
    QList<QVariantList> fetchRows(const QString& sql, const QVariantList& params, QSqlRecord* record = nullptr) const;
    const QVariantList* rowAt(int row) const;
    void fetchPagesFrom(int page) const;
    QVariant typed(const QVariant& raw, int column) const;
    int positionInSortOrder(const Column& key, const QVariant& keyValue) const;
    const Column* columnByName(const QString& field) const;

    Db& db_;
    QList<GridColumn> columnTable_;
    QList<GridSummary> summaries_;
    QString keyField_;
    QString baseSql_;
    QVariantList baseParams_;
    QSqlRecord record_;
    QList<Column> columns_;
    QString sortSqlName_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QList<QPair<QString, GridFilter>> filters_; // by sqlName, in the order they were set
    bool cleared_ = true;
    int rowCount_ = 0;
    QVariantList summaryValues_;

    mutable QHash<int, Page> pages_;
    mutable quint64 useCounter_ = 0;
    mutable int runEndPage_ = -1; // the page after the last run of pages read
    mutable int runLength_ = 1;   // pages read by the last statement
    mutable bool fetchBroken_ = false;
};

} // namespace shelvar
