/*
 * Builds the 组合查询 dialog: two field, operator and value rows joined by "and", then an order field
 * and a direction, laid out in a grid above an ok and exit row. On ok, or on Enter in either value
 * box, the choices go to BookList::combined, which returns a BookQuery. A refusal text is shown to
 * the operator and the dialog stays open for correction. Otherwise a query that runs is sent out
 * through queryChosen and the dialog closes, so the receiver, not this dialog, reads and shows the
 * rows.
 */
#include "catalogue/BkSearchAdUt.h"

#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar {

namespace {

// A box that takes only its list's items (typed keys are ignored).
QComboBox* pickOnly(const char* name, const QStringList& items, const QString& text, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    // setCurrentText selects the item with that text when the list has one; on a box that isn't
    // editable, a text missing from the list leaves the selection unchanged.
    box->setCurrentText(text);
    return box;
}

} // namespace

TBkSearchAdFm::TBkSearchAdFm(Db& db, QWidget* parent) : QDialog(parent), db_(db)
{
    setObjectName(QStringLiteral("TBkSearchAdFm"));
    setWindowTitle(QStringLiteral("组合查询"));
    const QStringList fields = BookList::combinedFields();
    const QStringList operators = BookList::combinedOperators();
    // The field boxes take typing; what is typed is checked against the book columns.
    ComboBox1 = namedCombo("ComboBox1", this);
    ComboBox1->addItems(fields);
    ComboBox1->setCurrentText(QStringLiteral("编号"));
    ComboBox2 = pickOnly("ComboBox2", operators, QStringLiteral(">="), this);
    Edit1 = namedEdit("Edit1", this);
    ComboBox3 = namedCombo("ComboBox3", this);
    ComboBox3->addItems(fields);
    ComboBox3->setCurrentText(QStringLiteral("编号"));
    ComboBox4 = pickOnly("ComboBox4", operators, QStringLiteral("<="), this);
    Edit2 = namedEdit("Edit2", this);
    // The order field offers the same field list as the two condition rows, but only its items can
    // be chosen.
    ComboBox5 = pickOnly("ComboBox5", fields, QStringLiteral("编号"), this);
    ComboBox6 = pickOnly("ComboBox6", {QStringLiteral("asc"), QStringLiteral("desc")}, QStringLiteral("asc"), this);
    Button1 = namedButton("Button1", QStringLiteral("ok"), this, &TBkSearchAdFm::Button1Click);
    Button1->setDefault(true);
    // exit closes without emitting queryChosen, so the list window keeps the rows it had.
    Button2 = namedButton("Button2", QStringLiteral("exit"), this, &QDialog::close);

    auto* grid = new QGridLayout;
    grid->addWidget(ComboBox1, 0, 0);
    grid->addWidget(ComboBox2, 0, 1);
    grid->addWidget(Edit1, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("and"), this), 1, 0);
    grid->addWidget(ComboBox3, 2, 0);
    grid->addWidget(ComboBox4, 2, 1);
    grid->addWidget(Edit2, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("排序:    asc升序  desc降序"), this), 3, 0, 1, 3);
    grid->addWidget(ComboBox5, 4, 0);
    grid->addWidget(ComboBox6, 4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow({Button1, Button2}));
    // Enter in either value box runs the same check as ok.
    onSignal(Edit1, &QLineEdit::returnPressed, this, &TBkSearchAdFm::Button1Click);
    onSignal(Edit2, &QLineEdit::returnPressed, this, &TBkSearchAdFm::Button1Click);
}

void TBkSearchAdFm::Button1Click()
{
    const BookQuery q = BookList(db_).combined({ComboBox1->currentText(), ComboBox2->currentText(), Edit1->text()},
                                               {ComboBox3->currentText(), ComboBox4->currentText(), Edit2->text()},
                                               ComboBox5->currentText(), ComboBox6->currentText());
    // A refusal keeps the dialog open with the operator's entries, so they can be corrected and
    // tried again.
    if (!q.refusal.isEmpty()) {
        Prompt::info(this, q.refusal);
        return;
    }
    // A query without a refusal that still doesn't run leaves the dialog open and says nothing.
    if (!q.runs())
        return;
    // The signal goes out before close, so the receiver handles the query while the dialog still
    // exists.
    emit queryChosen(q);
    close();
}

} // namespace shelvar
