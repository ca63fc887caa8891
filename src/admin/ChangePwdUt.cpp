/*
 * A dialog in which the logged-in administrator, shown by name, types the old password and the new
 * one twice. Administrators::changePassword does every check, and the dialog only relays its
 * message.
 */
#include "admin/ChangePwdUt.h"

#include "admin/Administrators.h"
#include "config/LoginState.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar {

TChangePwdFm::TChangePwdFm(Db& db, const LoginState& state, QWidget* parent)
    : QDialog(parent), db_(db), state_(state)
{
    setObjectName(QStringLiteral("TChangePwdFm"));
    setWindowTitle(QStringLiteral("修改密码"));
    // The name is read once, when the dialog is built.
    Label4 = new QLabel(state.currentAdmin, this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Edit1 = namedEdit("Edit1", this);
    Edit2 = namedEdit("Edit2", this);
    Edit3 = namedEdit("Edit3", this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("管理员:"), Label4);
    const std::pair<const char*, QLineEdit*> rows[] = {{"旧密码:", Edit1}, {"新密码:", Edit2}, {"确认新密码:", Edit3}};
    for (const auto& [caption, box] : rows) {
        // All three boxes hide what is typed and take their label as accessible name.
        box->setEchoMode(QLineEdit::Password);
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(box);
        box->setAccessibleName(label->text());
        form->addRow(label, box);
    }
    Button1 = namedButton("Button1", QStringLiteral("保存"), this, &TChangePwdFm::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("关闭"), this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({Button1, Button2}));
    FormShow();
}

void TChangePwdFm::FormShow()
{
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
}

void TChangePwdFm::Button1Click()
{
    const AdminOutcome outcome =
        Administrators(db_).changePassword(state_.currentAdmin, Edit1->text(), Edit2->text(), Edit3->text());
    Prompt::info(this, outcome.message);
    // On a refusal the dialog stays open with the typed text so it can be corrected; it closes
    // only once the password is changed.
    if (outcome.done)
        close();
}

} // namespace shelvar
