/*
 * Dialog for one reader's state. The constructor loads the reader's number, name, sex and state
 * once and shows the first three read-only. The operator picks 正常 or 停用 and may add a note. 保存
 * passes the shown number and name, the chosen state and the note to changeReaderState; on success
 * it emits stateChanged and closes, and on a DbError it shows the message and stays open.
 */
#include "readers/ChangeRdStateUt.h"

#include "db/Db.h"
#include "readers/Readers.h"
#include "widgets/Prompt.h"
#include "widgets/FormHelpers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar {

TChangeRdStateFm::TChangeRdStateFm(Db& db, const LoginState& state, const Clock& clock, const QString& readerNo,
                                   QWidget* parent)
    : QDialog(parent), db_(db), state_(state), clock_(clock)
{
    setObjectName(QStringLiteral("TChangeRdStateFm"));
    setWindowTitle(QStringLiteral("更改状态"));
    // When no reader has this number, row is empty: every edit stays blank and saving is disabled.
    const auto row = db.first(QStringLiteral("select 读者编号, 读者姓名, 性别, 状态 from 读者库 where 读者编号 = ?"), {readerNo});
    auto readOnly = [this](const char* name, const QVariant& v) {
        auto* e = new QLineEdit(v.toString(), this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    Edit1 = readOnly("Edit1", row ? row->value(0) : QVariant());
    Edit2 = readOnly("Edit2", row ? row->value(1) : QVariant());
    Edit3 = readOnly("Edit3", row ? row->value(2) : QVariant());
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("正常"), QStringLiteral("停用")});
    // The combo box is not editable, so a stored state that matches neither item leaves 正常, the
    // first item, selected.
    ComboBox1->setCurrentText(row ? row->value(3).toString() : QString());
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("读者编号:"), Edit1);
    form->addRow(QStringLiteral("姓名:"), Edit2);
    form->addRow(QStringLiteral("性别:"), Edit3);
    form->addRow(QStringLiteral("状态:"), ComboBox1);
    form->addRow(QStringLiteral("备注:"), Memo1);
    Button1 = namedButton("Button1", QStringLiteral("保存"), this);
    Button2 = namedButton("Button2", QStringLiteral("取消"), this);
    Button1->setEnabled(bool(row));
    onSignal(Button1, &QPushButton::clicked, this, &TChangeRdStateFm::Button1Click);
    onSignal(Button2, &QPushButton::clicked, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({Button1, Button2}));
}

void TChangeRdStateFm::Button1Click()
{
    try {
        // The number comes from the read-only edit, that is, from the loaded row, so the operator
        // cannot redirect the change to another reader.
        changeReaderState(db_, state_, clock_, Edit1->text(), Edit2->text(), ComboBox1->currentText(),
                          Memo1->toPlainText());
    } catch (const DbError& e) {
        Prompt::error(this, e.message());
        return;
    }
    // Reached only when changeReaderState did not throw.
    emit stateChanged();
    close();
}

} // namespace shelvar
