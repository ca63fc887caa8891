/*
 * Serves a query's rows to views a page at a time. Pages are kept in a cache keyed by page number,
 * and missing ones are read from the database when data() asks for them. setQuery and refresh
 * rebuild a GridQuery from the base statement, the columns, the sort, the filters, the key and the
 * text indexes. run() then reads the first page inside a model reset. The full row count and the
 * footer totals come later from one totals statement, scheduled on a timer; runGeneration_ lets a
 * newer run or a clear cancel it. Values are typed when read and formatted for display by each
 * column's format.
 */
#include "widgets/DataGridModel.h"

#include "db/Db.h"
#include "db/Money.h"
#include "widgets/ModelRoles.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace shelvar {

namespace {

// Pages kept in memory; the least recently used go first.
constexpr int kMaxCachedPages = 1024;
// Reading on from the last page read fetches twice as many pages each time, up to this.
constexpr int kMaxPagesPerRead = 64;
// How far a search for a key value reads before giving up.
constexpr int kMaxSearchRows = 100000;

// The totals wait this long after the first page, so that its rows paint first.
constexpr int kTotalsDelayMs = 15;

// These types align right in data(), and a text value in such a column is parsed as a number by
// typed().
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
    // The text must be 19 characters long. A 'd' position needs a digit, and every other position
    // must equal the pattern's character.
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
    // Whole numbers below 1e15 print without decimals, so 3.0 gives "3". Others use 15 significant
    // digits, so 0.1 gives "0.1".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

// Compares only the field names, in order; the types are not compared.
bool sameNames(const QSqlRecord& a, const QSqlRecord& b)
{
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i) {
        if (a.fieldName(i) != b.fieldName(i))
            return false;
    }
    return true;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    // Two invalid values match, and an invalid value never matches a valid one. Otherwise equality
    // or equal text is enough, so 5 and "5" match.
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && !b.isValid();
    return a == b || a.toString() == b.toString();
}

} // namespace

DataGridModel::DataGridModel(Db& db, QObject* parent) : QAbstractTableModel(parent), db_(db) {}

void DataGridModel::setColumns(const QList<GridColumn>& columns)
{
    // The table is kept for later readColumns calls. With no columns known yet, there is nothing
    // to reset.
    columnTable_ = columns;
    if (columns_.isEmpty())
        return;
    beginResetModel();
    readColumns(record_);
    endResetModel();
}

void DataGridModel::setKeyField(const QString& field, GridKey values)
{
    keyField_ = field;
    keyValues_ = values;
}

void DataGridModel::setSummaries(const QList<GridSummary>& summaries)
{
    summaries_ = summaries;
    summaryValues_.clear();
}

QString DataGridModel::keyField() const
{
    // With no key field set, the first column serves as the key.
    if (!keyField_.isEmpty())
        return keyField_;
    return columns_.isEmpty() ? QString() : columns_.first().name;
}

void DataGridModel::setQuery(const QString& sql, const QVariantList& params)
{
    // The probe is used only to derive the base statement from sql.
    const GridQuery probe(db_.dialect(), sql, params);
    // Learn the columns first, so that sort and filters only name columns the
    // query has. A statement already seen (the same list opened again, a new
    // search of the same field) is not asked again: run() checks the columns
    // its first page brings.
    const QSqlRecord record = db_.columnsOf(probe.baseSql(), params);

    beginResetModel();
    baseSql_ = probe.baseSql();
    baseParams_ = params;
    record_ = record;
    readColumns(record);
    rebuildQuery();
    // runInsideReset ends the reset begun here, even when run() throws.
    runInsideReset();
}

// A new query value from the base statement and its columns, keeping the
// sort and the filters on the columns it still has.
void DataGridModel::rebuildQuery()
{
    GridQuery q(db_.dialect(), baseSql_, baseParams_);
    if (query_.sort())
        q.setSort(query_.sort()->column, query_.sort()->descending);
    for (const auto& [column, filter] : query_.filters())
        q.setFilter(column, filter);
    q.setDefaultOrder(defaultOrder_);
    q.setKey(keyField(), keyValues_);
    for (const GridTextIndex& index : textIndexes_)
        q.addTextIndex(index);
    // Each column's value kind comes from its metatype.
    QList<QPair<QString, Dialect::ValueKind>> columns;
    for (const Column& c : columns_)
        columns.append({c.sqlName, Dialect::valueKindOf(QMetaType::Type(c.type.id()))});
    q.setColumns(columns);
    query_ = q;
    // orderColumnIndexes_ holds each order column's index in a row, or -1 when the rows lack it.
    // orderValues reads rows through it.
    orderColumnIndexes_.clear();
    for (const QString& name : query_.orderColumns())
        orderColumnIndexes_ << columnOf(name);
}

void DataGridModel::refresh()
{
    // Before the first setQuery there is no statement to run again.
    if (baseSql_.isEmpty())
        return;
    beginResetModel();
    rebuildQuery();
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
    // Bumping the generation makes a totals timer still pending do nothing.
    cleared_ = true;
    rowCount_ = 0;
    pages_.clear();
    summaryValues_.clear();
    totalsPending_ = false;
    ++runGeneration_;
    endResetModel();
}

// Reads the first page. The count and the footer totals follow once the
// rows have been shown. Called between beginResetModel and endResetModel.
void DataGridModel::run()
{
    pages_.clear();
    // runEndPage_ and runLength_ track reading straight on, which fetchPagesFrom uses to read ever
    // larger runs of pages.
    runEndPage_ = -1;
    runLength_ = 1;
    fetchBroken_ = false;
    rowCount_ = 0;
    summaryValues_.clear();
    // cleared_ stays true until the first page is stored, so a throw below leaves rowCount at 0.
    cleared_ = true;
    totalsPending_ = false;
    const quint64 generation = ++runGeneration_;

    QSqlRecord shape;
    // shape receives the result's columns, which are checked against those learnt by setQuery.
    QList<QVariantList> rows = fetchRows(query_.select(kPageSize), &shape);
    if (!sameNames(shape, record_)) {
        // Columns remembered from before no longer match (the table was
        // altered meanwhile): learnt again, the page read again.
        record_ = db_.columnsOf(baseSql_, baseParams_, Db::Asked::Fresh);
        readColumns(record_);
        rebuildQuery();
        rows = fetchRows(query_.select(kPageSize));
    }
    storePages(0, rows);
    runEndPage_ = 1;
    rowCount_ = int(rows.size());
    cleared_ = false;
    // A first page that is not full, with no totals to show, already holds every row, so its size
    // is the count.
    if (rows.size() < kPageSize && summaries_.isEmpty())
        return; // every row is read: the count is known
    totalsPending_ = true;
    // A short delay lets the view paint the first rows before the totals are read.
    QTimer::singleShot(kTotalsDelayMs, this, [this, generation] {
        if (generation == runGeneration_)
            ensureTotalsOrReport();
    });
}

void DataGridModel::ensureTotalsOrReport()
{
    try {
        ensureTotals();
    } catch (const DbError& e) {
        totalsPending_ = false;
        // fetchBroken_ makes a failure report only once. rowAt then stops reading pages until the
        // next run.
        if (!fetchBroken_) {
            fetchBroken_ = true;
            emit fetchFailed(e.message());
        }
    }
}

void DataGridModel::ensureTotals()
{
    // Returns at once when no totals are pending or the list was cleared.
    if (!totalsPending_ || cleared_)
        return;
    QList<QPair<QString, QString>> aggregates;
    QList<int> totalOfSummary;
    // totalOfSummary maps each summary to a position in the totals row. The row's value 0 is the
    // count, value i is the i-th sum, and -1 marks an unknown field. Example: Count on id and a
    // sum on 价格 give the aggregates [sum 价格] and the map [0, 1].
    for (const GridSummary& s : summaries_) {
        const Column* c = columnByName(s.field);
        if (!c) {
            totalOfSummary << -1;
        } else if (s.kind == GridSummary::Kind::Count) {
            totalOfSummary << 0;
        } else {
            aggregates.append({QStringLiteral("sum"), c->sqlName});
            totalOfSummary << int(aggregates.size());
        }
    }
    // value(0) yields an empty list when no row comes back, which makes the count 0.
    const QVariantList values = fetchRows(query_.totals(aggregates)).value(0);
    totalsPending_ = false;
    summaryValues_.clear();
    for (int index : totalOfSummary)
        summaryValues_ << (index < 0 ? QVariant() : values.value(index));
    const int count = values.value(0).toInt();
    // The count replaces the first page's size. Rows are inserted or removed so that views stay
    // consistent.
    if (count > rowCount_) {
        beginInsertRows({}, rowCount_, count - 1);
        rowCount_ = count;
        endInsertRows();
    } else if (count < rowCount_) {
        // Rows deleted by another workstation since the first page was read.
        beginRemoveRows({}, count, rowCount_ - 1);
        rowCount_ = count;
        endRemoveRows();
    }
    emit totalsChanged();
}

int DataGridModel::totalRowCount()
{
    ensureTotals();
    // This may throw DbError while it reads the totals.
    return cleared_ ? 0 : rowCount_;
}

void DataGridModel::setSort(const QString& field, Qt::SortOrder order)
{
    // An unknown field leaves the sort as it was and reads nothing.
    const Column* c = columnByName(field);
    if (!c)
        return;
    // refresh() rebuilds from query_, so the sort set here carries over.
    query_.setSort(c->sqlName, order == Qt::DescendingOrder);
    refresh();
}

void DataGridModel::clearSort()
{
    query_.clearSort();
    refresh();
}

QString DataGridModel::sortField() const
{
    // Maps the SQL column name back to the name the columns table gives.
    const Column* c = query_.sort() ? columnByName(query_.sort()->column) : nullptr;
    return c ? c->name : QString();
}

void DataGridModel::setFilter(const QString& field, const GridFilter& filter)
{
    const Column* c = columnByName(field);
    if (!c)
        return;
    query_.setFilter(c->sqlName, filter);
    refresh();
}

void DataGridModel::clearFilter(const QString& field)
{
    const Column* c = columnByName(field);
    if (!c)
        return;
    query_.clearFilter(c->sqlName);
    refresh();
}

void DataGridModel::clearFilters()
{
    query_.clearFilters();
    refresh();
}

std::optional<GridFilter> DataGridModel::filter(const QString& field) const
{
    const Column* c = columnByName(field);
    if (!c)
        return std::nullopt;
    return query_.filter(c->sqlName);
}

QList<QVariantList> DataGridModel::fetchRows(const GridStatement& statement, QSqlRecord* record) const
{
    // The connection keeps the statement prepared: paging and sorting run
    // the same few statements again and again.
    return db_.rows(statement.sql, statement.params, record);
}

QList<QVariantList> DataGridModel::readAll(const std::function<bool(qint64)>& progress) const
{
    // select() with no limit streams every row of the list.
    const GridStatement statement = query_.select();
    QSqlQuery q = db_.exec(statement.sql, statement.params); // forward only: the rows stream
    QList<QVariantList> rows;
    const int fields = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(fields);
        for (int i = 0; i < fields; ++i)
            row << (columns_.value(i).type.id() == QMetaType::QByteArray ? QVariant() : typed(q.value(i), i));
        rows << row;
        // Progress is reported every 512 rows. A false return stops the read and returns the rows
        // read so far.
        if (progress && rows.size() % 512 == 0 && !progress(rows.size()))
            break;
    }
    return rows;
}

// Runs the statements of a seek in turn until limit rows are read.
QList<QVariantList> DataGridModel::fetchSeek(const QList<GridStatement>& statements, int limit) const
{
    QList<QVariantList> rows;
    for (const GridStatement& statement : statements) {
        // Later statements are skipped once enough rows are read, and any surplus is trimmed
        // below.
        if (rows.size() >= limit)
            break;
        rows += fetchRows(statement);
    }
    if (rows.size() > limit)
        rows.resize(limit);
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
            // The match is case-insensitive. A column missing from the table keeps its SQL name as
            // both name and caption.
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

const DataGridModel::Column* DataGridModel::columnByName(const QString& field) const
{
    if (field.isEmpty())
        return nullptr;
    for (const Column& c : columns_) {
        // A field matches either the SQL name or the configured name, ignoring case.
        if (c.sqlName.compare(field, Qt::CaseInsensitive) == 0 || c.name.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

int DataGridModel::columnOf(const QString& field) const
{
    const Column* c = columnByName(field);
    // The index comes from the pointer's distance from the start of columns_.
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

QVariantList DataGridModel::orderValues(const QVariantList& row) const
{
    QVariantList values;
    // An index of -1 yields an invalid value through QVariantList::value.
    for (int index : orderColumnIndexes_)
        values << row.value(index);
    return values;
}

// Reads the page from its neighbour where one is at hand: after the last row
// of the page before, before the first row of the page after, or backwards
// from the end; a jump into the middle of a long list counts rows by OFFSET.
void DataGridModel::fetchPagesFrom(int page) const
{
    const auto previous = pages_.constFind(page - 1);
    const auto next = pages_.constFind(page + 1);
    // A full previous page lets the read seek past its last row's order values instead of counting
    // rows by OFFSET.
    if (previous != pages_.constEnd() && previous->rows.size() == kPageSize) {
        // Reading straight on (an export, a long scroll) takes ever larger steps.
        const int pages = page == runEndPage_ ? std::min(runLength_ * 2, kMaxPagesPerRead) : 1;
        const QVariantList after = orderValues(previous->rows.last());
        storePages(page, fetchSeek(query_.seek(after, false, pages * kPageSize), pages * kPageSize));
        runEndPage_ = page + pages;
        runLength_ = pages;
        return;
    }
    const qint64 first = qint64(page) * kPageSize;
    const qint64 end = std::min<qint64>(first + kPageSize, rowCount_);
    // The read seeks backwards from the next page's first row, then reverses the rows into order.
    // The result is used only when a full page comes back.
    if (next != pages_.constEnd() && !next->rows.isEmpty()) {
        const QVariantList before = orderValues(next->rows.first());
        QList<QVariantList> rows = fetchSeek(query_.seek(before, true, kPageSize), kPageSize);
        if (rows.size() == kPageSize) {
            std::reverse(rows.begin(), rows.end());
            storePages(page, rows);
            return;
        }
    }
    // This needs the final count, so it is skipped while totals are pending. For a page in the
    // back half it reads from the end, skipping the rowCount_ - end rows after it.
    if (!totalsPending_ && first >= rowCount_ / 2) {
        QList<QVariantList> rows = fetchRows(query_.tail(int(end - first), rowCount_ - end));
        std::reverse(rows.begin(), rows.end());
        storePages(page, rows.mid(0, kPageSize));
        runEndPage_ = page + 1;
        runLength_ = 1;
        return;
    }
    // The fallback counts rows by OFFSET from the start.
    storePages(page, fetchRows(query_.select(kPageSize, first)));
    runEndPage_ = page + 1;
    runLength_ = 1;
}

void DataGridModel::storePages(int firstPage, const QList<QVariantList>& rows) const
{
    QList<int> pictureColumns;
    for (int c = 0; c < columns_.size(); ++c) {
        if (columns_[c].type.id() == QMetaType::QByteArray)
            pictureColumns << c;
    }
    // At least one page is stored even when rows is empty. Storing stops after the first page that
    // is not full.
    for (int p = 0; p == 0 || p * kPageSize < rows.size(); ++p) {
        Page stored;
        stored.rows = rows.mid(p * kPageSize, kPageSize);
        // Pictures stay out of the cache: a window that shows one reads it for its row.
        for (QVariantList& row : stored.rows) {
            for (int c : pictureColumns)
                row[c] = QVariant();
        }
        stored.lastUse = ++useCounter_;
        const bool full = stored.rows.size() == kPageSize;
        pages_.insert(firstPage + p, stored);
        if (!full)
            break;
    }
    // Eviction scans for the page with the smallest lastUse, one page at a time, until the cache
    // is within the limit.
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
        // After a failure no page is read until run() resets fetchBroken_.
        if (fetchBroken_)
            return nullptr;
        try {
            fetchPagesFrom(page);
        } catch (const DbError& e) {
            // Reported once; the rows stay blank until the next run.
            fetchBroken_ = true;
            // rowAt is const but must emit, hence the const_cast.
            emit const_cast<DataGridModel*>(this)->fetchFailed(e.message());
            return nullptr;
        }
        it = pages_.find(page);
        if (it == pages_.end())
            return nullptr;
    }
    it.value().lastUse = ++useCounter_;
    const int i = row - page * kPageSize;
    // A row beyond the end of a short page gives null.
    return i < it.value().rows.size() ? &it.value().rows[i] : nullptr;
}

QVariant DataGridModel::typed(const QVariant& raw, int column) const
{
    // NULL database values become invalid variants.
    if (!raw.isValid() || raw.isNull())
        return {};
    switch (raw.typeId()) {
    case QMetaType::QString: {
        const QString s = raw.toString();
        const QMetaType type = columns_.value(column).type;
        // Float columns whose values arrive as text are parsed as doubles.
        if (type.id() == QMetaType::Double || type.id() == QMetaType::Float)
            return s.toDouble(); // server decimals
        if (isNumericType(type)) {
            bool ok = false;
            const qlonglong n = s.toLongLong(&ok);
            // Integer text becomes a qlonglong; text that does not parse as an integer falls back
            // to a double.
            return ok ? QVariant(n) : QVariant(s.toDouble());
        }
        if (looksLikeStoredDateTime(s)) {
            // The one stored form, read field by field (far quicker than a format string).
            const auto n = [&](int from, int length) { return QStringView(s).mid(from, length).toInt(); };
            const QDate date(n(0, 4), n(5, 2), n(8, 2));
            const QTime time(n(11, 2), n(14, 2), n(17, 2));
            // A date or time out of range keeps the text as it came.
            if (date.isValid() && time.isValid())
                return QDateTime(date, time);
        }
        return s;
    }
    case QMetaType::QDate:
        // Dates become midnight date-times, which displayText shows as a date only.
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
        // The field type comes from the value, or from the column when the value is empty.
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
        // Integer format rounds half away from zero, so 2.5 shows "3".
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
        // A midnight time shows the date alone.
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
    // summaryValues_ stays empty until the totals have been read, so every footer is blank until
    // then.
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
        // A summary's own format wins over its column's format.
        const GridFormat f = s.format != GridFormat::Plain ? s.format : format(column);
        if (f == GridFormat::Money)
            text = Money::fromVariant(v).toString();
        else if (f == GridFormat::Integer || !v.isValid() || v.isNull())
            text = QString::number(std::llround(v.toDouble()));
        else
            text = numberText(v.toDouble());
    }
    // A text with %1 takes the number in its place. Any other text gets the number appended.
    return s.text.contains(QLatin1String("%1")) ? s.text.arg(text) : s.text + text;
}

int DataGridModel::findRow(const QString& field, const QVariant& value, int hintRow) const
{
    // Searching may read pages and totals, which change state, hence the const_cast.
    auto* self = const_cast<DataGridModel*>(this);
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
    // The totals must be read first so that rowCount_ is the full count before any further search.
    self->ensureTotals();
    // The database says where the row with a key is in the order.
    const Column* key = columnByName(keyField());
    // For the key column the database computes the position, and the row found there must still
    // hold the value.
    if (key && key == &columns_[column]) {
        const int row = self->positionInOrder(value);
        return row >= 0 && row < rowCount_ && matches(row) ? row : -1;
    }
    // The scan stops after kMaxSearchRows rows.
    const int end = std::min(rowCount_, kMaxSearchRows);
    for (int row = 0; row < end; ++row) {
        if (row == hintStart) {
            // Skips the hint page already searched: the loop's ++ lands on hintEnd.
            row = hintEnd - 1;
            continue;
        }
        if (matches(row))
            return row;
    }
    return -1;
}

// Counts the rows that the order puts before the row with this key.
int DataGridModel::positionInOrder(const QVariant& keyValue)
{
    if (!keyValue.isValid() || keyValue.isNull())
        return -1;
    // Finds the key's row, then sums the counts of rows before its order values over each
    // countBefore statement.
    const QList<QVariantList> found = fetchRows(query_.find(keyValue));
    if (found.isEmpty())
        return -1;
    qint64 before = 0;
    for (const GridStatement& statement : query_.countBefore(orderValues(found.first())))
        before += fetchRows(statement).value(0).value(0).toLongLong();
    return int(before);
}

QVariantList DataGridModel::distinctValues(const QString& field, int limit) const
{
    const Column* c = columnByName(field);
    if (!c)
        return {};
    QVariantList values;
    for (const QVariantList& row : fetchRows(query_.distinct(c->sqlName, limit)))
        values << (row.value(0).isNull() ? QVariant() : row.value(0));
    return values;
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    // A cleared list, or one whose run failed, reports no rows.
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
        // Display text is built from the typed value and the column format.
        return displayText(index.column(), value(index.row(), index.column()));
    case Qt::EditRole:
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const Column& c = columns_[index.column()];
        // Formatted and numeric columns align right.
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
        // A column's first click sorts ascending.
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
