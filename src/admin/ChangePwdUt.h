#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shelvar {

class Db;
struct LoginState;

// The logged-in administrator changes their own password.
class TChangePwdFm : public QDialog {
    Q_OBJECT
public:
    TChangePwdFm(Db& db, const LoginState& state, QWidget* parent = nullptr);

    void FormShow();
    void Button1Click(); // 保存

    QLabel* Label4;    // the administrator's name
    QLineEdit* Edit1;  // 旧密码
    QLineEdit* Edit2;  // 新密码
    QLineEdit* Edit3;  // 确认新密码
    QPushButton* Button1;
    QPushButton* Button2;

private:
    Db& db_;
    const LoginState& state_;
};

} // namespace shelvar
