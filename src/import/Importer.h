#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>
#include <stdexcept>

namespace shelvar {

class Db;

namespace import {

// One row of the source as the importer sees it: its cells in the source's
// column order, and its number as the operator sees it (a workbook's row
// number, a record's position in a MARC file).
struct SourceRow {
    qint64 number = 0;
    QVariantList cells;
};

// Where rows come from: a workbook sheet, a MARC file, a list in a test.
class RowSource {
public:
    virtual ~RowSource() = default;
    // The number of rows, when the source knows it before reading them.
    virtual std::optional<qint64> size() const { return std::nullopt; }
    // The next row, or false at the end.
    virtual bool next(SourceRow& row) = 0;
};

// What the window shows while rows go in, and its cancel button.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void advanced(qint64 /*done*/, std::optional<qint64> /*total*/) {}
    virtual bool cancelled() const { return false; }
};

// A row the importer itself refuses (a required cell empty, a value that
// does not convert); the message is the reason shown for the row.
class RowRefused : public std::runtime_error {
public:
    explicit RowRefused(const QString& reason) : std::runtime_error(reason.toStdString()), reason_(reason) {}
    QString reason() const { return reason_; }

private:
    QString reason_;
};

// Turns one source row into database rows. It knows no widget and no source.
class Importer {
public:
    virtual ~Importer() = default;
    // Whether the import ends at this row without taking it (a reader import
    // stops at the first row without a reader number).
    virtual bool endsAt(const SourceRow&) const { return false; }
    // Whether the row is passed over: counted as skipped, neither taken nor failed.
    virtual bool skips(const SourceRow&) const { return false; }
    // Writes the row; throws RowRefused or DbError to refuse it. Runs inside
    // a unit of work of its own, so a refused row leaves nothing behind.
    virtual void importRow(Db& db, const SourceRow& row) = 0;
    // Whether importRow writes with one statement (or refuses before writing):
    // where a failed statement undoes only itself, such a row needs no
    // savepoint (on SQLite a savepoint per row makes the trigram index flush
    // its pending terms at every row).
    virtual bool singleStatement() const { return false; }
    // The statement to show for a refused row, with its values written in.
    virtual QString statementShown(const SourceRow&) const { return {}; }
    // The row's key values as the failed-rows memo shows them.
    virtual QString describe(const SourceRow&) const { return {}; }
};

struct FailedRow {
    SourceRow row;
    QString reason;
    QString statement;
    QString description;
};

struct ImportResult {
    qint64 imported = 0;
    QList<FailedRow> failed;
    qint64 skipped = 0;
    bool cancelled = false;
    std::optional<qint64> stoppedAt; // the row the importer ended at
    qint64 notRead = 0;              // rows from that row on, or left by a cancel
};

// Runs the rows of source through importer: batchSize rows to a transaction,
// each row in a savepoint of its own (or, for a one-statement row where the
// engine undoes a failed statement alone, in that statement), so that a
// refused row is reported and skipped, the run stays fast, and a crash loses
// at most the open batch. Each batch holds the trigram indexes and fills them
// at its end (schema::holdTextIndexes).
// Cancelling keeps the rows already taken.
ImportResult runImport(Db& db, RowSource& source, Importer& importer, Progress& progress, int batchSize = 500);

} // namespace import
} // namespace shelvar
