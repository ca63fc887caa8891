/*
 * Shows query results in a table view backed by DataGridModel. The database does the sorting and
 * filtering, each column has a filter popup, and a footer shows totals. Each operation that reads
 * rows again (new query, refresh, sort, filter) goes through rerun. rerun updates the header's
 * sort arrow and filter marks, repaints the footer, emits rowsChanged and places the current row.
 * The count and the totals are fetched together through rowCount, so reading a row past those
 * already fetched asks for them. Database errors reach callers of the public methods, while header
 * clicks and popup picks report them in a message.
 */
#include "widgets/DataGrid.h"

#include "db/Db.h"
#include "db/Schema.h"
#include "widgets/DataGridFilterPopup.h"
#include "widgets/DataGridHeader.h"
#include "widgets/Prompt.h"

#include <QHash>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace shelvar {

// The line of totals under the rows, each drawn under its column.
class DataGridFooter : public QWidget {
public:
    DataGridFooter(DataGridModel* model, QTableView* view, QWidget* parent)
        : QWidget(parent), model_(model), view_(view)
    {
        setObjectName(QStringLiteral("footer"));
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::WindowText));
        const QHeaderView* header = view_->horizontalHeader();
        // Totals start where the cells start, past the frame and, when visible, the row header, so
        // each total lines up under its column.
        const int left = view_->frameWidth() + (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0);
        // Clipped to the viewport width, so a total under a column scrolled partly out of view is
        // cut off instead of drawn past the cells.
        p.setClipRect(QRect(left, 0, view_->viewport()->width(), height()));
        for (int i = 0; i < model_->summaries().size(); ++i) {
            const int column = model_->columnOf(model_->summaries()[i].field);
            if (column < 0 || header->isSectionHidden(column))
                continue;
            // The section's viewport position already reflects horizontal scrolling; 3 pixels of
            // padding sit on each side. For example, a 100-pixel column at position 50 with left 1
            // gives a cell from x=54 that is 94 pixels wide.
            const QRect cell(left + header->sectionViewportPosition(column) + 3, 0, header->sectionSize(column) - 6,
                             height());
            const bool isSum = model_->summaries()[i].kind == GridSummary::Kind::Sum;
            // Sums are right-aligned like numbers and other kinds are left-aligned; text longer
            // than the cell is elided.
            p.drawText(cell, Qt::AlignVCenter | (isSum ? Qt::AlignRight : Qt::AlignLeft),
                       fontMetrics().elidedText(model_->summaryText(i), Qt::ElideRight, cell.width()));
        }
    }

private:
    DataGridModel* model_;
    QTableView* view_;
};

DataGrid::DataGrid(Db& db, QWidget* parent) : QWidget(parent)
{
    model_ = new DataGridModel(db, this);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("grid"));
    header_ = new DataGridHeader(view_);
    header_->setObjectName(QStringLiteral("gridHeader"));
    view_->setHorizontalHeader(header_);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);
    view_->setAlternatingRowColors(true);
    view_->verticalHeader()->setVisible(false);
    // Rows of one height, so that a million of them cost nothing to lay out.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 6 pixels.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    header_->setSectionsMovable(false);
    // The view switches the arrow off with its own sorting, which the database does here instead.
    header_->setSortIndicatorShown(true);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    footer_ = new DataGridFooter(model_, view_, this);
    footer_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    layout->addWidget(footer_);

    connect(header_, &QHeaderView::sectionClicked, this, &DataGrid::onHeaderClicked);
    connect(header_, &DataGridHeader::filterButtonClicked, this,
            [this](int section) { showFilterPopup(model_->fieldName(section)); });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { emit currentRowChanged(current.isValid() ? current.row() : -1); });
    connect(view_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit rowDoubleClicked(index.row()); });
    // A page that cannot be read while scrolling is reported after the paint that needed it.
    connect(model_, &DataGridModel::fetchFailed, this,
            [this](const QString& message) { Prompt::error(this, message); }, Qt::QueuedConnection);
    // The footer watches nothing itself, so every change to the totals, column sizes, column
    // order, header geometry or horizontal scroll position asks it to repaint.
    const auto repaintFooter = [this] { footer_->update(); };
    connect(model_, &DataGridModel::totalsChanged, footer_, repaintFooter);
    connect(header_, &QHeaderView::sectionResized, footer_, repaintFooter);
    connect(header_, &QHeaderView::sectionMoved, footer_, repaintFooter);
    connect(header_, &QHeaderView::geometriesChanged, footer_, repaintFooter);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, repaintFooter);
}

DataGrid::~DataGrid() = default;

void DataGrid::setColumns(const QList<GridColumn>& columns)
{
    model_->setColumns(columns);
    applyColumnLayout();
}

void DataGrid::setSummaries(const QList<GridSummary>& summaries)
{
    model_->setSummaries(summaries);
    footer_->setVisible(!summaries.isEmpty());
    // Totals are computed with the rows: a grid already showing rows reads them again.
    if (!model_->baseSql().isEmpty() && !model_->isCleared())
        refresh();
    footer_->update();
}

void DataGrid::setKeyField(const QString& field, GridKey values)
{
    model_->setKeyField(field, values);
}

QString DataGrid::keyField() const
{
    return model_->keyField();
}

// Reads the rows again through run(). A refresh or new query puts the current
// row back on the row with the same key (or at the same place when that row is
// gone); a new sort or filter starts at the first row.
template <class F>
void DataGrid::rerun(Keep keep, F&& run)
{
    // Only CurrentRecord remembers a row. For FirstRow, oldRow is -1, so no key is read and the
    // clamp below makes row 0 current.
    const int oldRow = keep == Keep::CurrentRecord ? currentRow() : -1;
    const QString key = model_->keyField();
    // The key value is read before run() replaces the rows.
    const QVariant keyValue = oldRow >= 0 ? model_->value(oldRow, model_->columnOf(key)) : QVariant();
    try {
        run();
    } catch (const DbError&) {
        updateHeaderState();
        footer_->update();
        emit rowsChanged();
        emit currentRowChanged(-1);
        throw;
    }
    updateHeaderState();
    footer_->update();
    emit rowsChanged();
    if (model_->rowCount() == 0) {
        emit currentRowChanged(-1);
        return;
    }
    // Looks the old key up among the new rows. When the key is gone, the old position is kept
    // within the new range: old row 12 with 5 rows left becomes row 4.
    int row = keyValue.isValid() ? model_->findRow(key, keyValue, oldRow) : -1;
    if (row < 0)
        row = std::clamp(oldRow, 0, model_->rowCount() - 1);
    setCurrentRow(row);
    // Sort and filter changes also scroll the view back to the top.
    if (keep == Keep::FirstRow)
        view_->scrollToTop();
}

// Actions started by the operator's clicks report a refused statement instead of throwing.
template <class F>
void DataGrid::fromOperator(F&& action)
{
    try {
        action();
    } catch (const DbError& e) {
        Prompt::error(this, e.message());
    }
}

void DataGrid::setQuery(const QString& sql, const QVariantList& params)
{
    rerun(Keep::CurrentRecord, [&] {
        // The destructor lays out the columns whether setQuery returns or throws, so a failed
        // query still gets its columns arranged.
        struct LayoutAfter {
            DataGrid* grid;
            ~LayoutAfter() { grid->applyColumnLayout(); }
        } layoutAfter{this};
        model_->setQuery(sql, params);
    });
}

void DataGrid::refresh()
{
    rerun(Keep::CurrentRecord, [&] { model_->refresh(); });
}

void DataGrid::clear()
{
    // Not a rerun: no row is kept, and listeners get the same signals with the current row set to
    // none.
    model_->clear();
    updateHeaderState();
    footer_->update();
    emit rowsChanged();
    emit currentRowChanged(-1);
}

void DataGrid::sortBy(const QString& field, Qt::SortOrder order)
{
    rerun(Keep::FirstRow, [&] { model_->setSort(field, order); });
}

void DataGrid::clearSort()
{
    rerun(Keep::FirstRow, [&] { model_->clearSort(); });
}

void DataGrid::setFilter(const QString& field, const GridFilter& filter)
{
    rerun(Keep::FirstRow, [&] { model_->setFilter(field, filter); });
}

void DataGrid::clearFilter(const QString& field)
{
    rerun(Keep::FirstRow, [&] { model_->clearFilter(field); });
}

void DataGrid::clearFilters()
{
    rerun(Keep::FirstRow, [&] { model_->clearFilters(); });
}

void DataGrid::onHeaderClicked(int logicalIndex)
{
    const QString field = model_->fieldName(logicalIndex);
    // A second click on the column sorted ascending flips it to descending. Any other click,
    // including one on a column already sorted descending, sorts ascending.
    const bool again = !field.isEmpty() && model_->sortField() == field;
    const Qt::SortOrder order =
        again && model_->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    fromOperator([&] { sortBy(field, order); });
    // Resets the arrow from the model's sort after the click, whatever the header drew on its own
    // and whether or not the sort succeeded.
    updateHeaderState();
}

DataGridFilterPopup* DataGrid::showFilterPopup(const QString& field)
{
    const int column = model_->columnOf(field);
    if (column < 0)
        return nullptr;
    // Only one popup is open at a time; an open one is closed before the new one is built.
    if (popup_)
        popup_->close();
    QList<DataGridFilterPopup::Choice> choices;
    try {
        for (const QVariant& stored : model_->distinctValues(field)) {
            // An invalid stored value is listed with the popup's empty text instead of a display
            // conversion.
            const QString text = stored.isValid() ? model_->displayStored(column, stored) : DataGridFilterPopup::emptyText();
            choices.append({stored, text});
        }
    } catch (const DbError& e) {
        Prompt::error(this, e.message());
        return nullptr;
    }
    const auto current = model_->filter(field);
    // An existing Contains filter fills the popup's text box; an Equals filter or no filter leaves
    // it empty.
    const QString containsText =
        current && current->kind == GridFilter::Kind::Contains ? current->value.toString() : QString();
    popup_ = new DataGridFilterPopup(model_->fieldName(column), choices, containsText, this);
    connect(popup_, &DataGridFilterPopup::valuePicked, this, [this](const QString& f, const QVariant& stored) {
        fromOperator([&] { setFilter(f, GridFilter::equals(stored.isValid() ? stored : QVariant())); });
    });
    connect(popup_, &DataGridFilterPopup::containsEntered, this, [this](const QString& f, const QString& text) {
        fromOperator([&] { setFilter(f, GridFilter::contains(text)); });
    });
    connect(popup_, &DataGridFilterPopup::filterCleared, this,
            [this](const QString& f) { fromOperator([&] { clearFilter(f); }); });

    const QRect section(header_->sectionViewportPosition(column), 0, header_->sectionSize(column), header_->height());
    // Placed at the clicked section's left edge, one pixel below the header.
    popup_->move(header_->viewport()->mapToGlobal(section.bottomLeft() + QPoint(0, 1)));
    popup_->show();
    return popup_;
}

DataGridFilterPopup* DataGrid::filterPopup() const
{
    return popup_;
}

int DataGrid::firstVisibleColumn() const
{
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int logical = header_->logicalIndex(visual);
        if (!header_->isSectionHidden(logical))
            return logical;
    }
    // With every column hidden, column 0 is used.
    return 0;
}

int DataGrid::currentRow() const
{
    const QModelIndex current = view_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void DataGrid::useTextIndexOf(const QString& table, const QString& keyColumn)
{
    for (const schema::TextIndex& index : schema::textIndexes()) {
        if (index.table == table)
            model_->addTextIndex({index.table, index.key, keyColumn, index.columns});
    }
}

int DataGrid::rowCount() const
{
    model_->ensureTotalsOrReport();
    return model_->rowCount();
}

void DataGrid::setCurrentRow(int row)
{
    // Rows past those read so far wait for the count; the first page does not.
    if (row < 0 || (row >= model_->rowCount() && row >= rowCount()))
        return;
    const QModelIndex index = model_->index(row, firstVisibleColumn());
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(index);
}

bool DataGrid::setCurrentByKey(const QVariant& key)
{
    return locate(model_->keyField(), key);
}

bool DataGrid::locate(const QString& field, const QVariant& value)
{
    // Searches from the current row, or from row 0 when no row is current.
    const int row = model_->findRow(field, value, std::max(currentRow(), 0));
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

QSqlRecord DataGrid::currentRecord() const
{
    const int row = currentRow();
    return row >= 0 ? model_->record(row) : QSqlRecord();
}

QVariant DataGrid::value(const QString& field) const
{
    return value(currentRow(), field);
}

QVariant DataGrid::value(int row, const QString& field) const
{
    if (row < 0 || (row >= model_->rowCount() && row >= rowCount()))
        return {};
    return model_->value(row, model_->columnOf(field));
}

QString DataGrid::summaryText(const QString& field) const
{
    rowCount(); // the totals come with the count
    QStringList texts;
    for (int i = 0; i < model_->summaries().size(); ++i) {
        // Field names match without regard to case, and several summaries on one field are joined
        // with spaces.
        if (model_->summaries()[i].field.compare(field, Qt::CaseInsensitive) == 0)
            texts << model_->summaryText(i);
    }
    return texts.join(u' ');
}

void DataGrid::applyColumnLayout()
{
    // Columns of the window's table first, in its order; the query's others
    // after them. Only sections out of place move: each move lays the view out again.
    QList<int> order;
    QList<bool> placed(header_->count(), false);
    for (const GridColumn& c : model_->columns()) {
        const int logical = model_->columnOf(c.field);
        // A field the model cannot place, or one listed twice, is skipped, so each logical column
        // enters the order once.
        if (logical >= 0 && logical < placed.size() && !placed[logical]) {
            placed[logical] = true;
            order << logical;
        }
    }
    for (int logical = 0; logical < placed.size(); ++logical) {
        if (!placed[logical])
            order << logical;
    }
    for (int visual = 0; visual < order.size(); ++visual) {
        if (header_->visualIndex(order[visual]) != visual)
            header_->moveSection(header_->visualIndex(order[visual]), visual);
    }
    for (int column = 0; column < model_->columnCount(); ++column) {
        view_->setColumnHidden(column, model_->isHidden(column));
        const int width = model_->width(column);
        // A width of 0 or less means automatic: the caption width plus 40, but not below the
        // header's default. For example, a 60-pixel caption gives 100 when the default is smaller.
        header_->resizeSection(column, width > 0 ? width : std::max(header_->defaultSectionSize(),
                                                                    captionWidth(model_->caption(column)) + 40));
    }
    updateHeaderState();
    footer_->update();
}

// Every list measures the same few captions again and again: each is laid out once per font.
int DataGrid::captionWidth(const QString& caption) const
{
    // Shared by all grids and keyed by font and caption, so a new font is measured again; the
    // cache is emptied once it passes 4096 entries.
    static QHash<QPair<QString, QString>, int> widths;
    const QFont font = header_->font();
    const QPair<QString, QString> key{font.key(), caption};
    const auto it = widths.constFind(key);
    if (it != widths.constEnd())
        return *it;
    if (widths.size() > 4096)
        widths.clear();
    const int width = QFontMetrics(font).horizontalAdvance(caption);
    widths.insert(key, width);
    return width;
}

void DataGrid::updateHeaderState()
{
    // When no column matches the sort field, the index is negative and the header shows no arrow.
    const int sortColumn = model_->columnOf(model_->sortField());
    header_->setSortIndicator(sortColumn, model_->sortOrder());
    QSet<int> filtered;
    // f.first is the filtered field's name; each such column gets a filter mark.
    for (const auto& f : model_->query().filters())
        filtered.insert(model_->columnOf(f.first));
    header_->setFilteredSections(filtered);
}

} // namespace shelvar
