#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace shelvar {

class Db;
struct LoginState;

// Database settings: the embedded file or a PostgreSQL server. Server settings
// can only be saved after a successful test; nothing takes effect before the
// next start.
class TSetDataFm : public QDialog {
    Q_OBJECT
public:
    // embedded: the running program's embedded database, which 复制到服务器
    // copies; nullptr when the program runs on the server.
    explicit TSetDataFm(const LoginState& state, QWidget* parent = nullptr, Db* embedded = nullptr);

    void FormShow();
    void RadioButton1Click();
    void RadioButton2Click();
    void Button2Click(); // 测试
    void Button1Click(); // 保存
    void Button3Click(); // 退出
    void Button4Click(); // 复制到服务器: the embedded database into the tested server, then switch to it

    // The connection string the window holds: the last one tested, else the built-in one.
    QString connectionString() const { return connectionString_; }

    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QGroupBox* GroupBox1;
    QComboBox* ComboBox1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPlainTextEdit* Memo1;

private:
    // Writes the kind ("a", "s"; empty leaves it) and the server fields into
    // de.ini; false (told) when it cannot.
    bool saveSettings(const QString& kind);
    const LoginState& state_;
    Db* embedded_;
    QString connectionString_;
};

} // namespace shelvar
