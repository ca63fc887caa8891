#pragma once

// Previewed MARC records into 图书, one new book each, numbered from a
// running number, through the batched import engine.

#include "import/Importer.h"
#include "marc/MarcRecords.h"

#include <QDate>
#include <optional>

namespace shelvar::marc {

// The running number's start: a decimal integer (blanks around it ignored)
// such that the last book's number still fits in 32 bits; nullopt otherwise.
std::optional<qint64> startValue(const QString& text, qint64 rows);
QString notANumberMessage(); // "请输入合法的数字！"
QString tooLargeMessage(qint64 rows);

class MarcBookImporter : public import::Importer {
public:
    // Each row's cells are a preview's values; the book number is start + the row's number.
    MarcBookImporter(qint64 start, QString operatorName, QDate today, QString dbKind)
        : start_(start), operator_(std::move(operatorName)), today_(today), dbKind_(std::move(dbKind)) {}

    void importRow(Db& db, const import::SourceRow& row) override;
    QString statementShown(const import::SourceRow& row) const override;

    static QString insertSql();
    QVariantList values(const import::SourceRow& row) const;

private:
    qint64 start_;
    QString operator_;
    QDate today_;
    QString dbKind_;
};

// The previews as import rows, numbered from 1.
class PreviewRows : public import::RowSource {
public:
    explicit PreviewRows(const QList<BookPreview>& books) : books_(books) {}
    std::optional<qint64> size() const override { return books_.size(); }
    bool next(import::SourceRow& row) override;

private:
    const QList<BookPreview>& books_;
    qsizetype at_ = 0;
};

} // namespace shelvar::marc
