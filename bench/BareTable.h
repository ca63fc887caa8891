#pragma once

// The baseline of a painted list: a plain QTableView fed with a bare
// statement's rows by a minimal model, so that a painted grid can be set
// beside the same Qt work without the grid's own.

#include "BenchRatio.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <memory>

namespace shelvar::bench {

// Shows a window and lets the platform expose it, which paints it: a window
// never exposed paints nothing on repaint(). Timers wait (a list's totals
// follow its first paint by a timer).
inline void showExposed(QWidget& window)
{
    window.show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
}

class BareRows : public QAbstractTableModel {
public:
    // Reads every row of the executed statement, replacing the rows held.
    void load(QSqlQuery& q)
    {
        beginResetModel();
        const QSqlRecord record = q.record();
        captions_.clear();
        for (int i = 0; i < record.count(); ++i)
            captions_ << record.fieldName(i);
        rows_.clear();
        while (q.next()) {
            QVariantList row;
            row.reserve(captions_.size());
            for (int i = 0; i < captions_.size(); ++i)
                row << q.value(i);
            rows_ << row;
        }
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(captions_.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return rows_[index.row()].value(index.column()).toString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return orientation == Qt::Horizontal ? QVariant(captions_.value(section)) : QVariant(section + 1);
    }

private:
    QStringList captions_;
    QList<QVariantList> rows_;
};

// A plain table window of the given size showing the rows of a statement.
struct BareTable {
    BareRows rows;
    QTableView view;

    BareTable(int width, int height)
    {
        // Rows as tall as the grid's and no row numbers: the same cells in sight.
        view.verticalHeader()->setVisible(false);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
        view.setModel(&rows);
        view.resize(width, height);
    }

    // Executes the prepared statement, shows its rows and paints them once.
    void showRows(QSqlQuery& q, bool atEnd = false)
    {
        if (!q.exec())
            return;
        rows.load(q);
        q.finish();
        if (atEnd)
            view.scrollToBottom();
        if (view.isVisible())
            view.viewport()->repaint();
        else
            showExposed(view);
    }
};

// Times the bare statement's rows shown and painted in a plain table of the
// window's size, and records the mean: a new table each time for a window's
// opening, else one table shown again (a search or a sort in an open window).
inline void timePlainTable(benchmark::State& state, Db& db, const QString& sql, const QVariantList& params,
                           bool newTableEachTime, BareTimes& times, int width = 1200, int height = 760)
{
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    q.prepare(sql);
    auto table = std::make_unique<BareTable>(width, height);
    IterationTimer timer(state);
    for (auto _ : state) {
        timer.start();
        if (newTableEachTime)
            table = std::make_unique<BareTable>(width, height);
        for (const QVariant& p : params)
            q.addBindValue(db.dialect().bindable(p));
        table->showRows(q);
        timer.stop();
    }
    times.record(state, timer.total());
}

} // namespace shelvar::bench
