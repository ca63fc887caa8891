/*
 * Two desk dialogs for money: one tops up or refunds a single reader's card balance, and the other
 * books a cash charge that is not tied to a reader. Both build a ReaderAccount on the spot from
 * the shared Db, login state and clock, and pass it the raw text of their boxes, so parsing,
 * limits and booking happen there. The top-up dialog keeps the number of the last reader found in
 * found_. okClick sets it, showReader fills the labels from it, and Button1Click refuses to book
 * while it is empty. Only a booking that succeeded emits balanceChanged and closes the dialog.
 */
#include "readers/RdChongZhiUt.h"

#include "db/Db.h"
#include "db/Money.h"
#include "readers/Readers.h"
#include "widgets/InputFilters.h"
#include "widgets/Prompt.h"
#include "widgets/FormHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace shelvar {

TRdChongZhiFm::TRdChongZhiFm(Db& db, const LoginState& state, const Clock& clock, const QString& number,
                             QWidget* parent)
    : QDialog(parent), db_(db), state_(state), clock_(clock)
{
    setObjectName(QStringLiteral("TRdChongZhiFm"));
    setWindowTitle(QStringLiteral("卡内充值"));
    auto* lookup = new QGroupBox(QStringLiteral("请输入读者编号后按回车"), this);
    Edit2 = new QLineEdit(lookup);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    okButton = namedButton("okButton", QStringLiteral("ok"), lookup);
    auto* lookupLayout = new QHBoxLayout(lookup);
    lookupLayout->addWidget(Edit2);
    lookupLayout->addWidget(okButton);

    readerNo = new QLabel(this);
    readerName = new QLabel(this);
    readerSex = new QLabel(this);
    readerBalance = new QLabel(this);
    // The amount starts at "0", and topUp refuses a zero amount, so pressing Enter without typing
    // an amount gives a refusal and books nothing.
    Edit1 = new QLineEdit(QStringLiteral("0"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    QFont big = Edit1->font();
    // The amount is drawn 8 points larger than the dialog's default font so it stands out.
    big.setPointSize(big.pointSize() + 8);
    Edit1->setFont(big);
    // No minus sign can be typed here, so the refund box alone decides the sign of the amount.
    allowDecimalOnly(Edit1);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    CheckBox1 = new QCheckBox(QStringLiteral("退款(充入负值)"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("读者编号:"), readerNo);
    form->addRow(QStringLiteral("读者姓名:"), readerName);
    form->addRow(QStringLiteral("性别:"), readerSex);
    form->addRow(QStringLiteral("卡内金额:"), readerBalance);
    form->addRow(QStringLiteral("金额:"), Edit1);
    form->addRow(QString(), CheckBox1);
    form->addRow(QStringLiteral("备注:"), Memo1);
    Button1 = namedButton("Button1", QStringLiteral("确定"), this);
    Button2 = namedButton("Button2", QStringLiteral("返回"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lookup);
    layout->addLayout(form);
    layout->addLayout(buttonRow({Button1, Button2}));

    // Clicking the amount selects it so typing replaces it. It also makes Button1 the default, so
    // Enter anywhere in the dialog books the amount.
    onClick(Edit1, [this] {
        Edit1->selectAll();
        Button1->setDefault(true);
    });
    onClick(Edit2, [this] { Edit2->selectAll(); });
    onSignal(okButton, &QPushButton::clicked, this, &TRdChongZhiFm::okClick);
    // Enter in the number box and the ok button run the same lookup.
    onSignal(Edit2, &QLineEdit::returnPressed, this, &TRdChongZhiFm::okClick);
    onSignal(Edit1, &QLineEdit::returnPressed, this, &TRdChongZhiFm::Button1Click);
    onSignal(Button1, &QPushButton::clicked, this, &TRdChongZhiFm::Button1Click);
    onSignal(Button2, &QPushButton::clicked, this, &QDialog::close);

    // The number passed in is looked up at once, so the dialog opens on that reader. A number that
    // matches no reader brings up the not-found prompt straight away.
    Edit2->setText(number);
    okClick();
}

void TRdChongZhiFm::showReader()
{
    // An empty found_ skips the query and blanks all four labels. Otherwise the row is read again,
    // so the balance shown is the stored one, formatted through Money.
    const auto row = found_.isEmpty() ? std::nullopt : ReaderAccount(db_, state_, clock_).findReader(found_);
    readerNo->setText(row ? row->value(QStringLiteral("读者编号")).toString() : QString());
    readerName->setText(row ? row->value(QStringLiteral("读者姓名")).toString() : QString());
    readerSex->setText(row ? row->value(QStringLiteral("性别")).toString() : QString());
    readerBalance->setText(row ? Money::fromVariant(row->value(QStringLiteral("卡内金额"))).toString() : QString());
}

void TRdChongZhiFm::okClick()
{
    // Cleared first so a failed lookup leaves no earlier reader behind; a later Button1Click then
    // refuses instead of booking to the previous reader.
    found_.clear();
    if (ReaderAccount(db_, state_, clock_).findReader(Edit2->text()))
        found_ = Edit2->text();
    showReader();
    if (found_.isEmpty()) {
        Prompt::info(this, QStringLiteral("没有找到对应的记录!"));
        Edit2->selectAll();
        return;
    }
    // On success the cursor moves to the amount with its text selected, ready for typing.
    Edit1->setFocus();
    Edit1->selectAll();
}

void TRdChongZhiFm::Button1Click()
{
    if (found_.isEmpty()) {
        // No reader was found: there is nobody to top up.
        Prompt::info(this, QStringLiteral("没有找到对应的记录!"));
        return;
    }
    ReaderAccount::TopUp r;
    try {
        // The stored number, the typed amount, the refund flag and the remark go to topUp. A
        // database error is shown and leaves every box as it was.
        r = ReaderAccount(db_, state_, clock_).topUp(found_, Edit1->text(), CheckBox1->isChecked(), Memo1->toPlainText());
    } catch (const DbError& e) {
        Prompt::error(this, e.message());
        return;
    }
    // The message is shown whether the top-up was booked or refused.
    Prompt::info(this, r.message);
    // On a refusal the dialog stays on the same reader, with the amount selected for retyping and
    // the remark kept.
    if (!r.done) {
        Edit1->setFocus();
        Edit1->selectAll();
        return;
    }
    Edit1->setText(QStringLiteral("0"));
    Edit1->selectAll();
    // Emitted only after a successful booking. The search window connects it to its refresh, so
    // the new balance shows in the list.
    emit balanceChanged();
    close();
}

TShouFeiFm::TShouFeiFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent)
    : QDialog(parent), db_(db), state_(state), clock_(clock)
{
    setObjectName(QStringLiteral("TShouFeiFm"));
    setWindowTitle(QStringLiteral("收费"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // Editable without inserting, so a typed item is booked as typed but never added to the list.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems({QStringLiteral("租金"), QStringLiteral("罚金"), QStringLiteral("补卡"), QStringLiteral("其他")});
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    allowDecimalOnly(Edit1);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("项目:"), ComboBox1);
    form->addRow(QStringLiteral("金额:"), Edit1);
    form->addRow(QStringLiteral("备注:"), Memo1);
    Button1 = namedButton("Button1", QStringLiteral("确定"), this);
    Button2 = namedButton("Button2", QStringLiteral("取消"), this);
    onSignal(Button1, &QPushButton::clicked, this, &TShouFeiFm::Button1Click);
    // Hidden rather than closed, so the same object, with its boxes, is reused the next time.
    onSignal(Button2, &QPushButton::clicked, this, &QDialog::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({Button1, Button2}));
}

void TShouFeiFm::Button1Click()
{
    try {
        // On a database error the window stays open with its entries. After a success it is only
        // hidden, so the item, amount and remark are still there next time.
        ReaderAccount(db_, state_, clock_).charge(ComboBox1->currentText(), Edit1->text(), Memo1->toPlainText());
    } catch (const DbError& e) {
        Prompt::error(this, e.message());
        return;
    }
    hide();
}

} // namespace shelvar
