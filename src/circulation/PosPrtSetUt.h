#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace shelvar {

class Clock;
class Db;
struct LoginState;

// The receipt printer's settings: the port, the receipt after lending, and a
// test receipt on the port as typed.
class TPosPrtSetFm : public QDialog {
    Q_OBJECT
public:
    TPosPrtSetFm(const Db& db, LoginState& state, const Clock& clock, QWidget* parent = nullptr);

    void Button1Click(); // 应用
    void Button3Click(); // 打印测试

    QCheckBox* CheckBox1; // 借出后打印小票
    QComboBox* ComboBox1; // the port
    QLineEdit* Edit1;     // the test text
    QPushButton* Button1;
    QPushButton* Button3;
    QPushButton* Button2;

private:
    QStringList ownFiles() const;

    const Db& db_;
    LoginState& state_;
    const Clock& clock_;
};

} // namespace shelvar
