#pragma once

#include "catalogue/RowEdit.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace shelvar {

class Db;

// A book's columns as the edit window's boxes show them.
using BookValues = ColumnValues;

// Changing one stored book. Only the columns the operator changed are
// written, in one statement, so that a quantity another desk lent or
// corrected meanwhile, and every untouched column, stay as they are. 数量
// is never written here: only the stock correction changes it.
class BookEdit {
public:
    explicit BookEdit(Db& db) : db_(db) {}

    // The columns the edit window's boxes show and may change.
    static QStringList editedColumns();
    // The pinyin initials of a title as the edit window builds them: a
    // letter or a blank per GBK byte pair, blanks at the ends kept.
    static QString pinyinUntrimmed(const QString& title) { return shelvar::pinyinUntrimmed(title); }

    // The book's values (the edited columns and 数量), or nothing when no
    // book has the number.
    std::optional<BookValues> load(const QString& number) const;
    // The refusal of the values, or empty text when they can be stored.
    static QString check(const BookValues& after);
    // Stores what differs between before and after for the book numbered
    // originalNumber; an empty 物品级别 becomes "普通". Throws ChangeRefused
    // when the book is no longer there, DbError when the database refuses.
    void save(const QString& originalNumber, const BookValues& before, const BookValues& after) const;

private:
    Db& db_;
};

} // namespace shelvar
