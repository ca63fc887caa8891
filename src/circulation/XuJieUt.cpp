/*
 * Renewal dialog: the operator types a reader and an item number, 确定 or Enter in the item box
 * looks up the open loan and shows its due date, and 续借 stores whatever date is then picked. The
 * found loan is held in loan_, and setFound ties the renew and cancel buttons to whether one is
 * held, so a renewal always follows a lookup. After any renew attempt the held loan is dropped;
 * success also closes the dialog.
 */
#include "circulation/XuJieUt.h"

#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar {

TXuJieFm::TXuJieFm(Db& db, QWidget* parent) : QDialog(parent), renewal_(db)
{
    setObjectName(QStringLiteral("TXuJieFm"));
    setWindowTitle(QStringLiteral("续借"));
    Edit1 = namedEdit("Edit1", this);
    Edit2 = namedEdit("Edit2", this);
    Button1 = namedButton("Button1", QStringLiteral("确定"), this, &TXuJieFm::Button1Click);
    auto* find = new QFormLayout;
    // Each caption becomes the field's label text, its label buddy and its accessible name.
    for (auto [caption, box] : {std::pair{QStringLiteral("读者编号:"), Edit1}, std::pair{QStringLiteral("书刊编号:"), Edit2}}) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(box);
        box->setAccessibleName(caption);
        find->addRow(label, box);
    }
    auto* findRow = new QHBoxLayout;
    findRow->addLayout(find);
    findRow->addWidget(Button1);

    auto* dateBox = new QGroupBox(QStringLiteral("请选择应还日期"), this);
    DateTimePicker1 = new QDateEdit(dateBox);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker1->setAccessibleName(QStringLiteral("应还日期"));
    auto* dateLayout = new QFormLayout(dateBox);
    auto* dateLabel = new QLabel(QStringLiteral("应还日期"), dateBox);
    dateLabel->setBuddy(DateTimePicker1);
    dateLayout->addRow(dateLabel, DateTimePicker1);

    Button2 = namedButton("Button2", QStringLiteral("续借"), this, &TXuJieFm::Button2Click);
    Button3 = namedButton("Button3", QStringLiteral("取消"), this, &TXuJieFm::Button3Click);
    Button4 = namedButton("Button4", QStringLiteral("退出"), this);
    // Exit closes the dialog without touching the held loan.
    onSignal(Button4, &QPushButton::clicked, this, &QDialog::close);
    // Enter in the item box runs the same lookup as 确定.
    onSignal(Edit2, &QLineEdit::returnPressed, this, &TXuJieFm::Button1Click);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(findRow);
    layout->addWidget(dateBox);
    layout->addLayout(buttonRow({Button2, Button3, Button4}));
    // Starts with no loan, so 续借 and 取消 stay disabled until a lookup succeeds.
    setFound(false);
    Edit1->setFocus();
}

void TXuJieFm::setFound(bool found)
{
    // Dropping the loan whenever found is false keeps loan_ and the buttons in step.
    if (!found)
        loan_.reset();
    Button2->setEnabled(found);
    Button3->setEnabled(found);
}

void TXuJieFm::Button1Click()
{
    loan_ = renewal_.find(Edit1->text(), Edit2->text());
    // A failed lookup also clears the buttons, so a loan found earlier cannot be renewed under the
    // new numbers.
    if (!loan_) {
        setFound(false);
        Prompt::info(this, Renewal::notFoundMessage());
        return;
    }
    // The picker starts at the current due date; any date may be stored, earlier ones too.
    DateTimePicker1->setDate(loan_->due);
    setFound(true);
}

void TXuJieFm::Button2Click()
{
    // Guards against a call with no loan held, since the button is only disabled, not hidden.
    if (!loan_)
        return;
    const auto refusal = renewal_.renew(loan_->id, DateTimePicker1->date());
    // The loan is dropped before the outcome is shown, so after a refusal (loan returned or
    // deleted meanwhile) a new lookup is needed.
    setFound(false);
    if (refusal) {
        Prompt::warn(this, *refusal);
        return;
    }
    Prompt::info(this, Renewal::doneMessage());
    close();
}

void TXuJieFm::Button3Click()
{
    setFound(false);
}

} // namespace shelvar
