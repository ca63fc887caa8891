#pragma once

#include "widgets/DataGridModel.h"

#include <QPointer>
#include <QWidget>

class QTableView;

namespace shelvar {

class Db;
class DataGridFilterPopup;
class DataGridFooter;
class DataGridHeader;

// The list of every window: a table over the rows of a query on the shared
// connection, with sorting by a click on a column header, a filter per column
// from its header, whole-row selection with a current row, and a footer of
// totals. Sorting, filtering and totals run in the database; rows are read a
// page at a time as they come into view.
//
//   grid->setColumns({{"id", "序号"}, {"日期", "日期"}, {"价格", "价格", false, GridFormat::Money}});
//   grid->setSummaries({{"id", GridSummary::Kind::Count}});
//   grid->setQuery("select * from 管理员日志");
//
// setQuery, refresh, sortBy and the filter calls throw DbError when the
// database refuses the statement; the same failures caused by the operator's
// clicks are shown through Prompt.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(Db& db, QWidget* parent = nullptr);
    ~DataGrid() override;

    void setColumns(const QList<GridColumn>& columns);
    // Footer totals; a grid that already shows rows reads them again (may throw DbError).
    void setSummaries(const QList<GridSummary>& summaries);
    // The column that identifies a row (see DataGridModel::setKeyField).
    void setKeyField(const QString& field, GridKey values = GridKey::MayBeEmpty);
    QString keyField() const;
    // The window's own order, after the operator's sort and before the key.
    void setDefaultOrder(const QList<GridOrderTerm>& terms) { model_->setDefaultOrder(terms); }
    // A trigram index that serves contains-filters on some columns.
    void addTextIndex(const GridTextIndex& index) { model_->addTextIndex(index); }
    // The database's trigram index on table serves the list's contains-filters;
    // keyColumn is the list's column that holds the table's key.
    void useTextIndexOf(const QString& table, const QString& keyColumn);
    const GridQuery& query() const { return model_->query(); }

    // Binds the grid to a query and shows its rows.
    void setQuery(const QString& sql, const QVariantList& params = {});
    // Runs the query again, keeping sort, filters and the current row. (A new
    // sort or filter moves to the first row instead.)
    void refresh();
    // Shows no rows until the next refresh or query.
    void clear();

    void sortBy(const QString& field, Qt::SortOrder order = Qt::AscendingOrder);
    void clearSort();
    QString sortField() const { return model_->sortField(); }
    Qt::SortOrder sortOrder() const { return model_->sortOrder(); }
    void setFilter(const QString& field, const GridFilter& filter);
    void clearFilter(const QString& field);
    void clearFilters();
    std::optional<GridFilter> filter(const QString& field) const { return model_->filter(field); }

    // The statement behind the rows shown, for running the same rows elsewhere.
    QString effectiveSql() const { return model_->effectiveSql(); }
    QVariantList effectiveParams() const { return model_->effectiveParams(); }

    // Every row of the list: waits for the count when it is still to come.
    int rowCount() const;
    int currentRow() const;
    void setCurrentRow(int row);
    // Makes the row whose key field holds key current; false when no row has it.
    bool setCurrentByKey(const QVariant& key);
    // Makes the first row whose field holds value current; false when none does.
    bool locate(const QString& field, const QVariant& value);
    // The current row with typed values; empty when there is none.
    QSqlRecord currentRecord() const;
    // Typed value of a field in the current row (invalid when there is no row).
    QVariant value(const QString& field) const;
    QVariant value(int row, const QString& field) const;

    // The footer text under a field ("" when it has no total).
    QString summaryText(const QString& field) const;

    DataGridModel* model() const { return model_; }
    QTableView* view() const { return view_; }
    DataGridHeader* header() const { return header_; }

    // Opens the filter popup of a column under its header, as the header's arrow does.
    DataGridFilterPopup* showFilterPopup(const QString& field);
    DataGridFilterPopup* filterPopup() const;

signals:
    void currentRowChanged(int row);
    void rowDoubleClicked(int row);
    // After the rows were read again: new query, refresh, sort, filter or clear.
    void rowsChanged();

private:
    enum class Keep { CurrentRecord, FirstRow };
    template <class F>
    void rerun(Keep keep, F&& run);
    template <class F>
    void fromOperator(F&& action);
    void applyColumnLayout();
    int captionWidth(const QString& caption) const;
    void updateHeaderState();
    void onHeaderClicked(int logicalIndex);
    int firstVisibleColumn() const;

    DataGridModel* model_;
    QTableView* view_;
    DataGridHeader* header_;
    DataGridFooter* footer_;
    QPointer<DataGridFilterPopup> popup_;
};

} // namespace shelvar
