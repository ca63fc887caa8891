#pragma once

// The baseline of a painted list: a plain QTableView fed with a bare
// statement's rows by a minimal model, so that a painted grid can be set
// beside the same Qt work without the grid's own.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

namespace shelvar::bench {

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
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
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
        view.show();
        if (atEnd)
            view.scrollToBottom();
        view.viewport()->repaint();
    }
};

} // namespace shelvar::bench
