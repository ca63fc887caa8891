#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>
#include <utility>

namespace shelvar {

class Db;

// The reader list's search: a statement with bound values, or the message
// that refuses the conditions.
struct ReaderQuery {
    QString sql;
    QVariantList params;
    QString refusal;
    bool clearValueBox = false; // after a card-number search
};

class ReaderSearch {
public:
    explicit ReaderSearch(const Db& db) : db_(db) {}
    // The reader list's columns: every one but the photograph, which the
    // list reads for one reader at a time, and TmpA, stored after it (the
    // engine would walk every photograph to reach it).
    static QString listColumns();
    static QString allReadersSql();
    // One reader's photograph: one "?" for the reader number.
    static QString photoSql() { return QStringLiteral("select pic from 读者库 where 读者编号 = ?"); }
    static QString tmpASql() { return QStringLiteral("select TmpA from 读者库 where 读者编号 = ?"); }
    QByteArray photo(const QString& readerNo) const;
    // Deletes the reader; throws DbError when refused.
    void deleteReader(const QString& readerNo) const;
    // The text printed on the back of every reader card, as the settings hold it now.
    QString cardBackText() const;
    // field: the drop-down text (a column name, or 读者卡号 for CardId);
    // value trimmed by the caller; dates only when the date range is ticked.
    ReaderQuery build(const QString& field, const QString& value, bool exact,
                      std::optional<std::pair<QDate, QDate>> registered) const;

private:
    const Db& db_;
};

} // namespace shelvar
