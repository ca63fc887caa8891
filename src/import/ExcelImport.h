#pragma once

#include "import/Importer.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace shelvar {

class Clock;
struct SheetData;

namespace import {

// What a cell becomes before it is written.
enum class Rule {
    Text,   // the cell text
    Int,    // a 32-bit integer in plain decimal ("007" gives 7)
    Money,  // a fixed-point amount with four places ("25.00" gives 25)
    Date,   // a date, the time of day dropped ("2008-8-8" reads)
    YesNo,  // "是" stays, any other text becomes "否"
};

// How the shown statement writes the value: text quoted, a date between date
// delimiters, a number bare.
enum class Form { S, D, N };

// What an empty cell (or one that does not convert) becomes.
enum class Default {
    Value,        // the column's fallback text
    Today,        // the current date
    ImportedBy,   // the operator's name followed by " 导入的"
};

// One worksheet column of an import, or a fixed value (sheet column 0).
struct ColumnRule {
    QString listName;      // the name shown in list B
    QString target;        // the table column; empty for a list entry that is not read
    bool trim = false;
    Rule rule = Rule::Text;
    std::optional<QString> fallback; // the text for an empty or unconvertible cell
    Default fallbackKind = Default::Value;
    Form form = Form::S;
    bool fixed = false;    // not from the sheet: always the fallback
};

// Which window an import belongs to.
enum class ImportKind { Books, Readers, Periodicals, Loans };

// The whole description of one import: the table, its columns in sheet
// order, the column order of the shown statement, and its differences.
struct ImportTable {
    ImportKind kind;
    QString table;
    QList<ColumnRule> columns;      // sheet order, then the fixed columns
    QStringList statementOrder;     // target columns as the statement lists them
    QStringList listB;              // the field list shown to the operator
    bool numbered = true;           // the first column is the record number (Algorithm of the window)
    int keyColumn = 0;              // the sheet column holding the record's key
    int stopOrSkipA = -1;           // readers: stop when empty; loans: skip when empty
    int stopOrSkipB = -1;
    int memoA = 0;                  // the two cleaned values a failed row's memo line shows
    int memoB = 0;

    static const ImportTable& of(ImportKind kind);
    int sheetColumns() const;       // how many sheet columns are read
};

// The running record number: a decimal integer held as text, so the
// ten-digit start value and a date-time number with a row number appended
// never overflow.
class RecordNumbering {
public:
    // byDateTime: "yyMMddhhmm" of now followed by the row number; fromStart:
    // the previous number plus one, the first row taking start.
    RecordNumbering(bool byDateTime, bool fromStart, const QString& start, QDateTime now);
    bool active() const { return byDateTime_ || fromStart_; }
    // The number for sheet row r (1-based), or the cell text when neither box is ticked.
    QString next(qint64 row, const QString& cellText);

    static QString increment(const QString& decimal);

private:
    bool byDateTime_;
    bool fromStart_;
    QString running_;
    bool startPending_ = true;
    QString stamp_;
};

// Reads text as a date, with an optional time, in year-month-day order
// with "-", "/" or "." between ("2008-8-8", "2008/08/08 10:30").
std::optional<QDate> readDate(const QString& text);

// The cleaned values of one row in sheet order (fixed columns last), each
// as it is bound: QString, int, Money, QDate; empty text stays empty text.
QVariantList cleanRow(const ImportTable& table, const QStringList& cells, const Clock& clock,
                      const QString& operatorName);

// Rows of a sheet below its header row, as cell texts; row numbers as the
// operator sees them (the first data row is 2).
class SheetRows : public RowSource {
public:
    SheetRows(const SheetData& sheet, int width);
    std::optional<qint64> size() const override;
    bool next(SourceRow& row) override;

private:
    const SheetData& sheet_;
    int width_;
    int at_ = 1;
};

// One row of an import sheet into its table, by the column table.
class SheetImporter : public Importer {
public:
    SheetImporter(const ImportTable& table, RecordNumbering numbering, const Clock& clock, QString operatorName,
                  QString dbKind);

    bool endsAt(const SourceRow& row) const override;
    bool skips(const SourceRow& row) const override;
    void importRow(Db& db, const SourceRow& row) override;
    bool singleStatement() const override { return true; }
    QString statementShown(const SourceRow& row) const override;
    QString describe(const SourceRow& row) const override;

    QString insertStatement() const { return insert_; }

private:
    // The cleaned values of a row, worked out once (numbering moves on per row).
    const QVariantList& cleaned(const SourceRow& row) const;
    QVariantList inStatementOrder(const QVariantList& values) const;

    const ImportTable& table_;
    mutable RecordNumbering numbering_;
    const Clock& clock_;
    QString operatorName_;
    QString dbKind_;
    QString insert_;
    QString shownInsert_;
    QList<int> statementColumns_; // index into columns for each statement position
    mutable qint64 cachedRow_ = -1;
    mutable QVariantList cache_;       // as bound
    mutable QStringList cachedTexts_;  // as the shown statement writes them
};

// The memo's summary, and the lines of a run for the operator.
QStringList summaryLines(const ImportResult& result);

} // namespace import
} // namespace shelvar
