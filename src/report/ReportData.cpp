/*
 * Implements the report data sources over rows in memory, a Qt item model and database records.
 * Field lookup by name is shared and ignores case. Each source supplies names, a row count and
 * typed values. The model source can map report rows onto chosen model rows. The record source
 * turns the embedded database's date-time text into QDateTime.
 */
#include "report/ReportData.h"

#include "db/Db.h"
#include "widgets/ModelRoles.h"

#include <QAbstractItemModel>
#include <QSqlField>

namespace shelvar {

// Linear scan; if names differ only in case, the first one wins.
int ReportDataSource::fieldIndex(const QString& name) const
{
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TableDataSource::TableDataSource(QStringList fields, QList<QVariantList> rows)
    : fields_(std::move(fields)), rows_(std::move(rows))
{
}

ModelDataSource::ModelDataSource(QAbstractItemModel* model, QList<int> rows)
    : model_(model), rows_(std::move(rows)), allRows_(rows_.isEmpty())
{
    if (!model)
        return;
    // A lazily filled model (an SQL query model) shows only its first rows until asked.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    for (int c = 0; c < model->columnCount(); ++c) {
        QString name = model->headerData(c, Qt::Horizontal, FieldNameRole).toString();
        if (name.isEmpty())
            name = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        fields_.append(name);
    }
}

int ModelDataSource::rowCount() const
{
    if (!model_)
        return 0;
    // model_ is a QPointer, so once the model is destroyed the source reports no rows.
    return allRows_ ? model_->rowCount() : int(rows_.size());
}

QVariant ModelDataSource::value(int row, int field) const
{
    if (!model_)
        return {};
    // Report row n is model row rows_[n] when rows were given.
    const int modelRow = allRows_ ? row : rows_.at(row);
    return model_->index(modelRow, field).data(Qt::EditRole);
}

RecordDataSource::RecordDataSource(QList<QSqlRecord> records, QSqlRecord header)
    : records_(std::move(records))
{
    const QSqlRecord& names = records_.isEmpty() ? header : records_.first();
    for (int i = 0; i < names.count(); ++i)
        fields_.append(names.fieldName(i));
}

RecordDataSource RecordDataSource::fromQuery(const Db& db, const QString& sql, const QVariantList& params)
{
    QSqlQuery query = db.exec(sql, params);
    QList<QSqlRecord> records;
    while (query.next())
        records.append(query.record());
    // query.record() after the loop still names the columns, which supplies the field names when
    // no rows came back.
    return RecordDataSource(std::move(records), query.record());
}

QVariant RecordDataSource::value(int row, int field) const
{
    const QSqlField f = records_.at(row).field(field);
    if (f.isNull())
        return {};
    const QVariant v = f.value();
    // The embedded database keeps date-times as text in one fixed form; give
    // them back as dates so that they print as the server's do.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        // A quick shape check runs before parsing: length 19, with '-', '-', ' ' and ':' at
        // positions 4, 7, 10 and 13. Text of that shape that does not parse stays a string.
        if (s.size() == 19 && s.at(4) == u'-' && s.at(7) == u'-' && s.at(10) == u' ' && s.at(13) == u':') {
            const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            if (dt.isValid())
                return dt;
        }
    }
    return v;
}

} // namespace shelvar
