#pragma once

// The rows a report is printed over: named fields, rows of typed values.

#include <QList>
#include <QPointer>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

class QAbstractItemModel;

namespace shelvar {

class Db;

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    // Typed value (numbers as numbers, dates as QDateTime, null as an invalid QVariant).
    virtual QVariant value(int row, int field) const = 0;

    // Case does not matter (the server folds column names to lower case); -1 when absent.
    int fieldIndex(const QString& name) const;
};

// Rows held in memory: what a window builds by hand (one label, one card).
class TableDataSource : public ReportDataSource {
public:
    explicit TableDataSource(QStringList fields, QList<QVariantList> rows = {});
    void addRow(QVariantList row) { rows_.append(std::move(row)); }

    QStringList fieldNames() const override { return fields_; }
    int rowCount() const override { return int(rows_.size()); }
    QVariant value(int row, int field) const override { return rows_.at(row).value(field); }

private:
    QStringList fields_;
    QList<QVariantList> rows_;
};

// The rows of a list model. Field names come from the horizontal header in
// FieldNameRole (the display role when that is empty), values from
// Qt::EditRole. All rows are fetched when the source is made. rows, when
// given, limits the report to those model rows in that order (the current
// row only, a selection). The model must outlive the source.
class ModelDataSource : public ReportDataSource {
public:
    explicit ModelDataSource(QAbstractItemModel* model, QList<int> rows = {});

    QStringList fieldNames() const override { return fields_; }
    int rowCount() const override;
    QVariant value(int row, int field) const override;

private:
    QPointer<QAbstractItemModel> model_;
    QStringList fields_;
    QList<int> rows_;
    bool allRows_ = true;
};

// Rows read from the database.
class RecordDataSource : public ReportDataSource {
public:
    // header names the fields when there are no records.
    explicit RecordDataSource(QList<QSqlRecord> records, QSqlRecord header = {});
    // Runs the query (values bound in order) and keeps every row; throws DbError.
    static RecordDataSource fromQuery(const Db& db, const QString& sql, const QVariantList& params = {});

    QStringList fieldNames() const override { return fields_; }
    int rowCount() const override { return int(records_.size()); }
    QVariant value(int row, int field) const override;

private:
    QList<QSqlRecord> records_;
    QStringList fields_;
};

} // namespace shelvar
