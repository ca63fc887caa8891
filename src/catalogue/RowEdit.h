#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace shelvar {

class Db;

// A row's columns as a window's boxes show them: column name to text
// (入库时间 as "yyyy-MM-dd hh:mm:ss", a price without trailing zeros, an
// empty cell as empty text).
using ColumnValues = QMap<QString, QString>;

// One catalogue table whose rows an edit window changes, keyed by 编号.
struct EditedTable {
    QString table;
    QStringList columns; // the columns the boxes may change
    QString goneText;    // the refusal when the row is no longer there
};

// The row's values of these columns, or nothing when no row has the number.
std::optional<ColumnValues> loadRow(const Db& db, const QString& table, const QStringList& columns,
                                    const QString& number);

// Stores what differs between before and after in the row numbered
// originalNumber, in one statement, so that a counter another desk changed
// meanwhile and every untouched column stay as they are; an empty 物品级别
// becomes "普通". Throws ChangeRefused (goneText) when the row is no longer
// there, DbError when the database refuses.
void saveChangedColumns(Db& db, const EditedTable& edited, const QString& originalNumber, const ColumnValues& before,
                        const ColumnValues& after);

// Whether a box's text is a whole number a counter column holds.
bool isWholeNumberText(const QString& text);

// The pinyin initials of a title as the edit windows build them while the
// title is typed: a letter or a blank per GBK byte pair, blanks at the ends kept.
QString pinyinUntrimmed(const QString& title);

} // namespace shelvar
