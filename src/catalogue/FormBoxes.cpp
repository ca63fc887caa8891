/*
 * Moves values between the boxes of a catalogue window and maps keyed by column name, and fills
 * pick lists from code tables. readBoxes and the two write functions go through boxText and
 * setBoxText, which tell a box's kind by qobject_cast, so a box of any other kind reads as empty
 * text and ignores writes. enteredDateEditor builds the date-time editor whose minimum stands for
 * no date, and those two helpers turn that minimum into empty text and back. fillPickLists reads
 * each table through pickListItems and hands the items to fillPickList.
 */
#include "catalogue/FormBoxes.h"

#include "db/Db.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace shelvar {

namespace {

QString boxText(QWidget* box)
{
    if (auto* e = qobject_cast<QLineEdit*>(box))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(box))
        return c->currentText();
    if (auto* m = qobject_cast<QPlainTextEdit*>(box))
        return m->toPlainText();
    // QDateEdit derives from QDateTimeEdit, so it has to be tested before the date-time branch, or
    // a date box would be read with the date-time format.
    if (auto* d = qobject_cast<QDateEdit*>(box))
        return d->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (auto* d = qobject_cast<QDateTimeEdit*>(box))
        return d->dateTime() == d->minimumDateTime() ? QString() : d->dateTime().toString(QLatin1String(kDateTimeFormat));
    return {};
}

void setBoxText(QWidget* box, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(box)) {
        e->setText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(box)) {
        c->setEditText(text);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(box)) {
        m->setPlainText(text);
    } else if (auto* d = qobject_cast<QDateEdit*>(box)) {
        const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        // Text that is not a yyyy-MM-dd date leaves the date box showing what it already had.
        if (day.isValid())
            d->setDate(day);
    } else if (auto* d = qobject_cast<QDateTimeEdit*>(box)) {
        const QDateTime when = QDateTime::fromString(text, QLatin1String(kDateTimeFormat));
        // Empty or unparsable text sets the minimum, which an editor from enteredDateEditor shows
        // as its blank special-value text.
        d->setDateTime(when.isValid() ? when : d->minimumDateTime());
    }
}

} // namespace

ColumnValues readBoxes(const QList<ColumnBox>& boxes)
{
    ColumnValues out;
    // If two boxes name the same column, the later box's text is the one kept.
    for (const ColumnBox& b : boxes)
        out[QString::fromUtf8(b.column)] = boxText(b.box);
    return out;
}

void writeBoxes(const QList<ColumnBox>& boxes, const ColumnValues& values)
{
    for (const ColumnBox& b : boxes)
        setBoxText(b.box, values.value(QString::fromUtf8(b.column)));
}

void writeBoxesPresent(const QList<ColumnBox>& boxes, const ColumnValues& values)
{
    for (const ColumnBox& b : boxes) {
        const auto v = values.constFind(QString::fromUtf8(b.column));
        if (v != values.cend())
            setBoxText(b.box, *v);
    }
}

QDateTimeEdit* enteredDateEditor(const char* objectName, QWidget* parent)
{
    auto* editor = new QDateTimeEdit(parent);
    editor->setObjectName(QString::fromLatin1(objectName));
    editor->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    editor->setCalendarPopup(true);
    // The minimum, 1900-01-01 00:00, is displayed as the blank special-value text, and boxText
    // reads it back as empty text.
    editor->setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    editor->setSpecialValueText(QStringLiteral(" "));
    return editor;
}

QStringList pickListItems(const Db& db, const QString& table, const QString& column)
{
    QStringList out;
    try {
        for (const QSqlRecord& r : db.all(QStringLiteral("select %1 from %2").arg(column, table)))
            out << r.value(0).toString();
    } catch (const DbError&) {
        // A missing code table leaves its list empty; the box still takes typed text.
    }
    return out;
}

void fillPickList(QComboBox* box, const QStringList& items)
{
    // Adding items must not replace what the box shows.
    const QString shown = box->currentText();
    box->clear();
    box->addItems(items);
    box->setEditText(shown);
}

void fillPickLists(const Db& db, std::initializer_list<PickList> lists)
{
    for (const PickList& l : lists)
        fillPickList(l.box, pickListItems(db, QString::fromUtf8(l.table), QString::fromUtf8(l.column)));
}

} // namespace shelvar
