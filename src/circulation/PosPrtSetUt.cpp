/*
 * Dialog that edits and tests the receipt printer settings. The constructor fills the port list
 * and shows the current LoginState values. Apply checks the port against the program's own files
 * with receipt::checkPort, saves both settings to the ini file, and copies them into the shared
 * LoginState only once saving succeeds. Test print runs the same check, asks before replacing an
 * existing non-empty file, and writes a test receipt with receipt::writePort.
 */
#include "circulation/PosPrtSetUt.h"

#include "circulation/ReceiptPrinter.h"
#include "config/IniFile.h"
#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar {

TPosPrtSetFm::TPosPrtSetFm(const Db& db, LoginState& state, const Clock& clock, QWidget* parent)
    : QDialog(parent), db_(db), state_(state), clock_(clock)
{
    setObjectName(QStringLiteral("TPosPrtSetFm"));
    setWindowTitle(QStringLiteral("Pos打印机设置"));
    CheckBox1 = new QCheckBox(QStringLiteral("借出后打印小票"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // The setting is kept as the text "1" or "0".
    CheckBox1->setChecked(state_.JieChuHouDaYin == QStringLiteral("1"));
    auto* portGroup = new QGroupBox(QStringLiteral("打印机端口选择"), this);
    ComboBox1 = namedCombo("ComboBox1", portGroup);
    ComboBox1->setAccessibleName(QStringLiteral("打印机端口选择"));
    // Three parallel and nine serial port names; setCurrentText picks the saved port when it is
    // one of them.
    ComboBox1->addItems({QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3")});
    for (int i = 1; i <= 9; ++i)
        ComboBox1->addItem(QStringLiteral("COM%1").arg(i));
    ComboBox1->setCurrentText(state_.PosPort);
    (new QVBoxLayout(portGroup))->addWidget(ComboBox1);
    auto* textGroup = new QGroupBox(QStringLiteral("打印测试内容:"), this);
    Edit1 = namedEdit("Edit1", textGroup);
    Edit1->setAccessibleName(QStringLiteral("打印测试内容:"));
    Edit1->setText(QStringLiteral("欢迎使用小票打印机"));
    (new QVBoxLayout(textGroup))->addWidget(Edit1);
    Button1 = namedButton("Button1", QStringLiteral("应用"), this, &TPosPrtSetFm::Button1Click);
    Button3 = namedButton("Button3", QStringLiteral("打印测试"), this, &TPosPrtSetFm::Button3Click);
    Button2 = namedButton("Button2", QStringLiteral("退出"), this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CheckBox1);
    layout->addWidget(portGroup);
    layout->addWidget(textGroup);
    layout->addLayout(buttonRow({Button1, Button3, Button2}));
}

// The database file and the settings file, the paths checkPort must never accept as a port.
QStringList TPosPrtSetFm::ownFiles() const
{
    return {db_.location().path, state_.settingsPath};
}

void TPosPrtSetFm::Button1Click()
{
    const QString port = ComboBox1->currentText().trimmed();
    // A port that would destroy the program's own files is not saved.
    const auto check = receipt::checkPort(port, ownFiles());
    // A missing device is the only refusal that may still be saved, since the setting may name a
    // port that is not plugged in yet.
    if (!check.refusal.isEmpty() && !check.missing) {
        Prompt::warn(this, check.refusal);
        return;
    }
    const QString print = CheckBox1->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // Both values are written in one save. State changes only after the save succeeds, so a failed
    // write leaves the running program on its old values.
    IniFile ini(state_.settingsPath);
    ini.setValue(QStringLiteral("PosPrt"), QStringLiteral("JieChuHouDaYin"), print);
    ini.setValue(QStringLiteral("PosPrt"), QStringLiteral("PosPort"), port);
    if (!ini.save()) {
        Prompt::error(this, QStringLiteral("设置文件写不进去:\n%1\n%2").arg(ini.path(), ini.errorText()));
        return;
    }
    state_.JieChuHouDaYin = print;
    // An empty port or "0" is kept in state as LPT1, which devicePath maps the same way.
    state_.PosPort = port.isEmpty() || port == QStringLiteral("0") ? QStringLiteral("LPT1") : port;
    Prompt::info(this, QStringLiteral("修改完毕,重启软件后生效!"));
    close();
}

void TPosPrtSetFm::Button3Click()
{
    const auto port = receipt::checkPort(ComboBox1->currentText(), ownFiles());
    // A missing device gets past this check, but writePort then returns its refusal without
    // writing, so the test reports failure.
    if (!port.refusal.isEmpty() && !port.missing) {
        Prompt::warn(this, port.refusal);
        return;
    }
    // The question is asked only for an existing regular file that is not empty.
    if (port.replacesFile && !Prompt::ask(this, receipt::replaceQuestion(port.path)))
        return;
    const QString error = receipt::writePort(
        port, receipt::testReceipt(state_.softname, state_.currentAdmin, clock_.now(), Edit1->text()));
    // Any non-empty error text counts as failure.
    if (!error.isEmpty())
        Prompt::info(this, QStringLiteral("失败!"));
}

} // namespace shelvar
