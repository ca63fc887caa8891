#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace shelvar {

class Db;

// Batch maintenance: moving every item of one shelf location to another, and
// the composed (never run) statement of the reader deletion.
class BatchData {
public:
    // dbKind chooses the quote of the statements shown ("a" or "s").
    BatchData(Db& db, QString dbKind) : db_(db), dbKind_(std::move(dbKind)) {}

    // The catalogues whose locations can be moved.
    static QStringList tables() { return {QStringLiteral("图书"), QStringLiteral("期刊")}; }
    // The first column of every row of a code table, in the database's order.
    QStringList codes(const QString& table) const;

    // The location change as the operator reads it, values written in.
    QString locationStatement(const QString& table, const QString& from, const QString& to) const;
    // Runs it; returns the number of items moved. table must be one of tables().
    int moveLocation(const QString& table, const QString& from, const QString& to) const;

    // The reader deletion for the chosen 院系, 班级 and 单位部门 (an unset
    // condition is left out); readers whose cardid is "woshihaoyuedage" are
    // always kept.
    QString readerDeletionStatement(const std::optional<QString>& faculty, const std::optional<QString>& grade,
                                    const std::optional<QString>& unit) const;

private:
    Db& db_;
    QString dbKind_;
};

} // namespace shelvar
