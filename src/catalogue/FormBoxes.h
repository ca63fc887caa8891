#pragma once

#include "catalogue/RowEdit.h"

#include <QList>
#include <QStringList>

class QComboBox;
class QDateTimeEdit;
class QWidget;

namespace shelvar {

class Db;

// One box of a catalogue window and the column it shows.
struct ColumnBox {
    const char* column;
    QWidget* box;
};

// The boxes' texts by column: line edits, pick lists, memos, and date
// editors (a date-time editor at its minimum reads as empty text).
ColumnValues readBoxes(const QList<ColumnBox>& boxes);
// Puts the values into the boxes in the order given (a box missing from
// values is emptied): list a box whose change rebuilds another before it.
void writeBoxes(const QList<ColumnBox>& boxes, const ColumnValues& values);
// The same for the columns values holds; the other boxes keep their text.
void writeBoxesPresent(const QList<ColumnBox>& boxes, const ColumnValues& values);

// The editor of 入库时间, with its designer name: a row entered without a
// date shows none and keeps none.
QDateTimeEdit* enteredDateEditor(const char* objectName, QWidget* parent);

// A pick list filled from a code table: "select <column> from <table>".
struct PickList {
    QComboBox* box;
    const char* table;
    const char* column;
};
// The code table's values; empty when the table cannot be read (the box
// still takes typed text).
QStringList pickListItems(const Db& db, const QString& table, const QString& column);
// Fills each box with its table's values; the text the box shows stays.
void fillPickLists(const Db& db, std::initializer_list<PickList> lists);
// The same with fixed items.
void fillPickList(QComboBox* box, const QStringList& items);

} // namespace shelvar
