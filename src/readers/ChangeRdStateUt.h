#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace shelvar {

class Clock;
class Db;
struct LoginState;

// Suspends or reactivates one reader, with the reason in the administrator log.
class TChangeRdStateFm : public QDialog {
    Q_OBJECT
public:
    TChangeRdStateFm(Db& db, const LoginState& state, const Clock& clock, const QString& readerNo,
                     QWidget* parent = nullptr);

    void Button1Click(); // 保存

    QLineEdit* Edit1;      // 读者编号
    QLineEdit* Edit2;      // 姓名
    QLineEdit* Edit3;      // 性别
    QComboBox* ComboBox1;  // 状态
    QPlainTextEdit* Memo1; // 备注
    QPushButton* Button1;
    QPushButton* Button2;

signals:
    void stateChanged();

private:
    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
};

} // namespace shelvar
