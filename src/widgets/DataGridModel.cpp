#include "widgets/DataGridModel.h"

#include "db/Db.h"
#include "db/Money.h"
#include "widgets/ModelRoles.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <cmath>

namespace shelvar {

namespace {

// Pages kept in memory; the least recently used go first.
constexpr int kMaxCachedPages = 256;
// Reading on from the last page read fetches twice as many pages each time, up to this.
constexpr int kMaxPagesPerRead = 32;
// How far a search for a key value reads before giving up.
constexpr int kMaxSearchRows = 100000;

const QString kAlias = QStringLiteral("grid_rows");

QString likeEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

bool isNumericType(const QMetaType& type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The embedded engine stores date-times as text in exactly one form.
bool looksLikeStoredDateTime(const QString& s)
{
    static const QString pattern = QStringLiteral("dddd-dd-dd dd:dd:dd");
    if (s.size() != pattern.size())
        return false;
    for (int i = 0; i < s.size(); ++i) {
        if (pattern[i] == u'd' ? !(s[i] >= u'0' && s[i] <= u'9') : s[i] != pattern[i])
            return false;
    }
    return true;
}

QString numberText(double d)
{
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && !b.isValid();
    return a == b || a.toString() == b.toString();
}

} // namespace

DataGridModel::DataGridModel(Db& db, QObject* parent) : QAbstractTableModel(parent), db_(db) {}

void DataGridModel::setColumns(const QList<GridColumn>& columns)
{
    columnTable_ = columns;
    if (columns_.isEmpty())
        return;
    beginResetModel();
    readColumns(record_);
    endResetModel();
}

void DataGridModel::setSummaries(const QList<GridSummary>& summaries)
{
    summaries_ = summaries;
    summaryValues_.clear();
}

QString DataGridModel::keyField() const
{
    if (!keyField_.isEmpty())
        return keyField_;
    return columns_.isEmpty() ? QString() : columns_.first().name;
}

void DataGridModel::setQuery(const QString& sql, const QVariantList& params)
{
    QString base = sql.trimmed();
    while (base.endsWith(u';'))
        base = base.chopped(1).trimmed();
    // Learn the columns first, so that sort and filters only name columns the query has.
    QSqlRecord record;
    fetchRows(QStringLiteral("select * from (%1) %2 where 1 = 0").arg(base, kAlias), params, &record);

    beginResetModel();
    baseSql_ = base;
    baseParams_ = params;
    record_ = record;
    readColumns(record);
    dropUnknownSortAndFilters();
    runInsideReset();
}

void DataGridModel::refresh()
{
    if (baseSql_.isEmpty())
        return;
    beginResetModel();
    runInsideReset();
}

void DataGridModel::runInsideReset()
{
    // The reset ends whether or not the statement runs, so views stay usable.
    try {
        run();
    } catch (const DbError&) {
        endResetModel();
        throw;
    }
    endResetModel();
}

void DataGridModel::clear()
{
    beginResetModel();
    cleared_ = true;
    rowCount_ = 0;
    pages_.clear();
    summaryValues_.clear();
    endResetModel();
}

// Runs the effective query: the first page of rows, then the count and the
// footer totals in one pass. Called between beginResetModel and endResetModel.
void DataGridModel::run()
{
    pages_.clear();
    runEndPage_ = -1;
    runLength_ = 1;
    fetchBroken_ = false;
    rowCount_ = 0;
    summaryValues_.clear();
    cleared_ = true;

    const QString sql = effectiveSql();
    const QVariantList params = effectiveParams();
    Page first;
    first.rows = fetchRows(sql + db_.dialect().limit(kPageSize), params);
    first.lastUse = ++useCounter_;
    const int firstRows = int(first.rows.size());
    pages_.insert(0, first);
    runEndPage_ = 1;

    if (firstRows < kPageSize && summaries_.isEmpty()) {
        rowCount_ = firstRows;
    } else {
        QStringList totals{QStringLiteral("count(*)")};
        QList<int> totalOfSummary;
        for (const GridSummary& s : summaries_) {
            const Column* c = columnByName(s.field);
            if (!c) {
                totalOfSummary << -1;
            } else if (s.kind == GridSummary::Kind::Count) {
                totalOfSummary << 0;
            } else {
                totalOfSummary << int(totals.size());
                totals << QStringLiteral("sum(%1)").arg(quoted(c->sqlName));
            }
        }
        QVariantList whereParams = baseParams_;
        const QString where = whereClause(whereParams);
        const QList<QVariantList> rows = fetchRows(
            QStringLiteral("select %1 from (%2) %3%4").arg(totals.join(QStringLiteral(", ")), baseSql_, kAlias, where),
            whereParams);
        const QVariantList values = rows.value(0);
        rowCount_ = values.value(0).toInt();
        for (int index : totalOfSummary)
            summaryValues_ << (index < 0 ? QVariant() : values.value(index));
    }
    cleared_ = false;
}

void DataGridModel::setSort(const QString& field, Qt::SortOrder order)
{
    const Column* c = columnByName(field);
    if (!c)
        return;
    sortSqlName_ = c->sqlName;
    sortOrder_ = order;
    refresh();
}

void DataGridModel::clearSort()
{
    sortSqlName_.clear();
    sortOrder_ = Qt::AscendingOrder;
    refresh();
}

QString DataGridModel::sortField() const
{
    const Column* c = columnByName(sortSqlName_);
    return c ? c->name : QString();
}

void DataGridModel::setFilter(const QString& field, const GridFilter& filter)
{
    const Column* c = columnByName(field);
    if (!c)
        return;
    bool replaced = false;
    for (auto& f : filters_) {
        if (f.first == c->sqlName) {
            f.second = filter;
            replaced = true;
        }
    }
    if (!replaced)
        filters_.append({c->sqlName, filter});
    refresh();
}

void DataGridModel::clearFilter(const QString& field)
{
    const Column* c = columnByName(field);
    if (!c)
        return;
    filters_.removeIf([&](const auto& f) { return f.first == c->sqlName; });
    refresh();
}

void DataGridModel::clearFilters()
{
    filters_.clear();
    refresh();
}

std::optional<GridFilter> DataGridModel::filter(const QString& field) const
{
    const Column* c = columnByName(field);
    if (!c)
        return std::nullopt;
    for (const auto& f : filters_) {
        if (f.first == c->sqlName)
            return f.second;
    }
    return std::nullopt;
}

QString DataGridModel::effectiveSql() const
{
    QVariantList unused;
    return QStringLiteral("select * from (%1) %2").arg(baseSql_, kAlias) + whereClause(unused) + orderClause();
}

QVariantList DataGridModel::effectiveParams() const
{
    QVariantList params = baseParams_;
    whereClause(params);
    return params;
}

// Only names read from the query's own record reach this, quoted as the driver quotes them.
QString DataGridModel::quoted(const QString& sqlName) const
{
    QString escaped = sqlName;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString DataGridModel::whereClause(QVariantList& params, const QString& skipSqlName) const
{
    QStringList conditions;
    for (const auto& [sqlName, f] : filters_) {
        if (sqlName == skipSqlName)
            continue;
        const QString column = quoted(sqlName);
        if (f.kind == GridFilter::Kind::Contains) {
            conditions << QStringLiteral("lower(cast(%1 as text)) like lower(cast(? as text)) escape '\\'").arg(column);
            params << QVariant(u'%' + likeEscaped(f.value.toString()) + u'%');
        } else if (f.value.isNull()) {
            conditions << column + QStringLiteral(" is null");
        } else {
            conditions << column + QStringLiteral(" = ?");
            params << f.value;
        }
    }
    return conditions.isEmpty() ? QString() : QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}

QString DataGridModel::orderClause() const
{
    if (sortSqlName_.isEmpty())
        return {};
    // Empty cells sort lowest on both engines.
    QString order = QStringLiteral(" order by ") + quoted(sortSqlName_)
        + (sortOrder_ == Qt::AscendingOrder ? QStringLiteral(" asc nulls first") : QStringLiteral(" desc nulls last"));
    // Rows with equal sort values keep one order, so that pages neither repeat nor skip rows.
    const Column* key = columnByName(keyField());
    if (key && key->sqlName != sortSqlName_)
        order += QStringLiteral(", ") + quoted(key->sqlName);
    return order;
}

QList<QVariantList> DataGridModel::fetchRows(const QString& sql, const QVariantList& params, QSqlRecord* record) const
{
    QSqlQuery q(db_.connection());
    q.setForwardOnly(true);
    // Server decimals arrive as exact text, so that a picked value matches when bound back.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql))
        throw DbError(q.lastError().text(), q.lastError().nativeErrorCode(), sql);
    for (const QVariant& p : params)
        q.addBindValue(db_.dialect().bindable(p));
    if (!q.exec())
        throw DbError(q.lastError().text(), q.lastError().nativeErrorCode(), sql);
    if (record)
        *record = q.record();
    QList<QVariantList> rows;
    const int fields = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(fields);
        for (int i = 0; i < fields; ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

void DataGridModel::readColumns(const QSqlRecord& record)
{
    columns_.clear();
    for (int i = 0; i < record.count(); ++i) {
        Column c;
        c.sqlName = record.fieldName(i);
        c.name = c.sqlName;
        c.caption = c.sqlName;
        c.type = record.field(i).metaType();
        for (const GridColumn& g : columnTable_) {
            if (g.field.compare(c.sqlName, Qt::CaseInsensitive) == 0) {
                c.name = g.field;
                c.caption = g.caption.isEmpty() ? g.field : g.caption;
                c.format = g.format;
                c.hidden = g.hidden;
                c.width = g.width;
                break;
            }
        }
        columns_ << c;
    }
}

void DataGridModel::dropUnknownSortAndFilters()
{
    if (const Column* c = columnByName(sortSqlName_))
        sortSqlName_ = c->sqlName;
    else
        sortSqlName_.clear();
    QList<QPair<QString, GridFilter>> kept;
    for (const auto& f : filters_) {
        if (const Column* c = columnByName(f.first))
            kept.append({c->sqlName, f.second});
    }
    filters_ = kept;
}

const DataGridModel::Column* DataGridModel::columnByName(const QString& field) const
{
    if (field.isEmpty())
        return nullptr;
    for (const Column& c : columns_) {
        if (c.sqlName.compare(field, Qt::CaseInsensitive) == 0 || c.name.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

int DataGridModel::columnOf(const QString& field) const
{
    const Column* c = columnByName(field);
    return c ? int(c - columns_.constData()) : -1;
}

QString DataGridModel::fieldName(int column) const
{
    return column >= 0 && column < columns_.size() ? columns_[column].name : QString();
}

QString DataGridModel::caption(int column) const
{
    return column >= 0 && column < columns_.size() ? columns_[column].caption : QString();
}

GridFormat DataGridModel::format(int column) const
{
    return column >= 0 && column < columns_.size() ? columns_[column].format : GridFormat::Plain;
}

bool DataGridModel::isHidden(int column) const
{
    return column >= 0 && column < columns_.size() && columns_[column].hidden;
}

int DataGridModel::width(int column) const
{
    return column >= 0 && column < columns_.size() ? columns_[column].width : 0;
}

void DataGridModel::fetchPagesFrom(int page) const
{
    // Reading straight on (an export, a long scroll) takes ever larger steps,
    // so that a deep read does not repeat the skipped rows page by page.
    const int pages = page == runEndPage_ ? std::min(runLength_ * 2, kMaxPagesPerRead) : 1;
    const QList<QVariantList> rows = fetchRows(
        effectiveSql() + db_.dialect().limit(pages * kPageSize)
            + QStringLiteral(" offset %1").arg(qint64(page) * kPageSize),
        effectiveParams());
    for (int p = 0; p < pages; ++p) {
        Page stored;
        stored.rows = rows.mid(p * kPageSize, kPageSize);
        stored.lastUse = ++useCounter_;
        pages_.insert(page + p, stored);
        if (stored.rows.size() < kPageSize)
            break;
    }
    runEndPage_ = page + pages;
    runLength_ = pages;
    while (pages_.size() > kMaxCachedPages) {
        auto oldest = pages_.begin();
        for (auto it = pages_.begin(); it != pages_.end(); ++it) {
            if (it.value().lastUse < oldest.value().lastUse)
                oldest = it;
        }
        pages_.erase(oldest);
    }
}

const QVariantList* DataGridModel::rowAt(int row) const
{
    if (row < 0 || row >= rowCount_)
        return nullptr;
    const int page = row / kPageSize;
    auto it = pages_.find(page);
    if (it == pages_.end()) {
        if (fetchBroken_)
            return nullptr;
        try {
            fetchPagesFrom(page);
        } catch (const DbError& e) {
            // Reported once; the rows stay blank until the next run.
            fetchBroken_ = true;
            emit const_cast<DataGridModel*>(this)->fetchFailed(e.message());
            return nullptr;
        }
        it = pages_.find(page);
        if (it == pages_.end())
            return nullptr;
    }
    it.value().lastUse = ++useCounter_;
    const int i = row - page * kPageSize;
    return i < it.value().rows.size() ? &it.value().rows[i] : nullptr;
}

QVariant DataGridModel::typed(const QVariant& raw, int column) const
{
    if (!raw.isValid() || raw.isNull())
        return {};
    switch (raw.typeId()) {
    case QMetaType::QString: {
        const QString s = raw.toString();
        const QMetaType type = columns_.value(column).type;
        if (type.id() == QMetaType::Double || type.id() == QMetaType::Float)
            return s.toDouble(); // server decimals
        if (isNumericType(type)) {
            bool ok = false;
            const qlonglong n = s.toLongLong(&ok);
            return ok ? QVariant(n) : QVariant(s.toDouble());
        }
        if (looksLikeStoredDateTime(s)) {
            const QDateTime t = QDateTime::fromString(s, QLatin1String(kDateTimeFormat));
            if (t.isValid())
                return t;
        }
        return s;
    }
    case QMetaType::QDate:
        return QDateTime(raw.toDate(), QTime(0, 0));
    default:
        return raw;
    }
}

QVariant DataGridModel::value(int row, int column) const
{
    const QVariantList* r = rowAt(row);
    if (!r || column < 0 || column >= r->size())
        return {};
    return typed(r->at(column), column);
}

QSqlRecord DataGridModel::record(int row) const
{
    QSqlRecord rec;
    const QVariantList* r = rowAt(row);
    if (!r)
        return rec;
    for (int c = 0; c < columns_.size(); ++c) {
        const QVariant v = typed(r->value(c), c);
        QSqlField field(columns_[c].name, v.isValid() ? v.metaType() : columns_[c].type);
        field.setValue(v);
        rec.append(field);
    }
    return rec;
}

QString DataGridModel::displayText(int column, const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (format(column)) {
    case GridFormat::Money:
        return Money::fromVariant(v).toString();
    case GridFormat::Integer: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok)
            return QString::number(std::llround(d));
        break;
    }
    case GridFormat::Plain:
        break;
    }
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        return t.time() == QTime(0, 0) ? t.toString(QStringLiteral("yyyy-MM-dd"))
                                       : t.toString(QLatin1String(kDateTimeFormat));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        return {}; // pictures and other bytes have no text
    default:
        return v.toString();
    }
}

QString DataGridModel::summaryText(int index) const
{
    if (index < 0 || index >= summaries_.size() || index >= summaryValues_.size())
        return {};
    const GridSummary& s = summaries_[index];
    const int column = columnOf(s.field);
    if (column < 0)
        return {};
    const QVariant v = summaryValues_[index];
    QString text;
    if (s.kind == GridSummary::Kind::Count) {
        text = QString::number(v.toLongLong());
    } else {
        const GridFormat f = s.format != GridFormat::Plain ? s.format : format(column);
        if (f == GridFormat::Money)
            text = Money::fromVariant(v).toString();
        else if (f == GridFormat::Integer || !v.isValid() || v.isNull())
            text = QString::number(std::llround(v.toDouble()));
        else
            text = numberText(v.toDouble());
    }
    return s.text.contains(QLatin1String("%1")) ? s.text.arg(text) : s.text + text;
}

int DataGridModel::findRow(const QString& field, const QVariant& value, int hintRow) const
{
    const int column = columnOf(field);
    if (column < 0 || rowCount_ == 0)
        return -1;
    const auto matches = [&](int row) {
        const QVariantList* r = rowAt(row);
        return r && sameValue(typed(r->value(column), column), value);
    };
    // After a refresh the row is most often where it was.
    const int hintStart = std::clamp(hintRow, 0, rowCount_ - 1) / kPageSize * kPageSize;
    const int hintEnd = std::min(rowCount_, hintStart + kPageSize);
    for (int row = hintStart; row < hintEnd; ++row) {
        if (matches(row))
            return row;
    }
    // In a sorted list the database says where the row with a key is.
    const Column* key = columnByName(keyField());
    if (key && key == &columns_[column] && !sortSqlName_.isEmpty()) {
        const int row = positionInSortOrder(*key, value);
        return row >= 0 && matches(row) ? row : -1;
    }
    const int end = std::min(rowCount_, kMaxSearchRows);
    for (int row = 0; row < end; ++row) {
        if (row == hintStart) {
            row = hintEnd - 1;
            continue;
        }
        if (matches(row))
            return row;
    }
    return -1;
}

// Counts the rows that the order puts before the row with this key.
int DataGridModel::positionInSortOrder(const Column& key, const QVariant& keyValue) const
{
    const Column* sort = columnByName(sortSqlName_);
    if (!sort || !keyValue.isValid() || keyValue.isNull())
        return -1;
    const QString from = QStringLiteral("select %1 from (%2) %3");
    const QString s = quoted(sort->sqlName);
    const QString k = quoted(key.sqlName);
    const bool ascending = sortOrder_ == Qt::AscendingOrder;

    QVariantList params = baseParams_;
    QString where = whereClause(params);
    where += (where.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + k + QStringLiteral(" = ?");
    params << keyValue;
    const QList<QVariantList> found = fetchRows(from.arg(s, baseSql_, kAlias) + where + db_.dialect().limit(1), params);
    if (found.isEmpty())
        return -1;
    const QVariant sortValue = found.first().value(0);

    // Empty cells come first when ascending, last when descending; equal values go by key.
    QString before;
    QVariantList beforeParams;
    if (sort == &key) {
        before = s + (ascending ? QStringLiteral(" < ?") : QStringLiteral(" > ?"));
        beforeParams << keyValue;
    } else if (sortValue.isNull()) {
        before = ascending ? QStringLiteral("(%1 is null and %2 < ?)").arg(s, k)
                           : QStringLiteral("(%1 is not null or (%1 is null and %2 < ?))").arg(s, k);
        beforeParams << keyValue;
    } else {
        before = ascending ? QStringLiteral("(%1 is null or %1 < ? or (%1 = ? and %2 < ?))").arg(s, k)
                           : QStringLiteral("(%1 > ? or (%1 = ? and %2 < ?))").arg(s, k);
        beforeParams << sortValue << sortValue << keyValue;
    }
    params = baseParams_;
    where = whereClause(params);
    where += (where.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + before;
    params << beforeParams;
    const QList<QVariantList> counted = fetchRows(from.arg(QStringLiteral("count(*)"), baseSql_, kAlias) + where, params);
    return counted.isEmpty() ? -1 : counted.first().value(0).toInt();
}

QVariantList DataGridModel::distinctValues(const QString& field, int limit) const
{
    const Column* c = columnByName(field);
    if (!c)
        return {};
    QVariantList params = baseParams_;
    const QString column = quoted(c->sqlName);
    const QString sql = QStringLiteral("select distinct %1 from (%2) %3").arg(column, baseSql_, kAlias)
        + whereClause(params, c->sqlName) + QStringLiteral(" order by %1 asc nulls first").arg(column)
        + db_.dialect().limit(limit);
    QVariantList values;
    for (const QVariantList& row : fetchRows(sql, params))
        values << (row.value(0).isNull() ? QVariant() : row.value(0));
    return values;
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || cleared_ ? 0 : rowCount_;
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.column(), value(index.row(), index.column()));
    case Qt::EditRole:
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const Column& c = columns_[index.column()];
        if (c.format != GridFormat::Plain || isNumericType(c.type))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= columns_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return columns_[section].caption;
    case FieldNameRole:
        return columns_[section].name;
    case Qt::InitialSortOrderRole:
        return int(Qt::AscendingOrder);
    default:
        return {};
    }
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace shelvar
