#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace shelvar {

class Clock;
class Db;
struct LoginState;

// Tops up (or refunds) one reader's card balance and books it in the ledger.
class TRdChongZhiFm : public QDialog {
    Q_OBJECT
public:
    TRdChongZhiFm(Db& db, const LoginState& state, const Clock& clock, const QString& readerNo,
                  QWidget* parent = nullptr);

    void okClick();      // find the reader of Edit2
    void Button1Click(); // 确定

    QLineEdit* Edit2;      // reader number
    QPushButton* okButton;
    QLabel* readerNo;
    QLabel* readerName;
    QLabel* readerSex;
    QLabel* readerBalance;
    QLineEdit* Edit1;      // amount
    QPlainTextEdit* Memo1;
    QCheckBox* CheckBox1;  // refund
    QPushButton* Button1;
    QPushButton* Button2;

signals:
    void balanceChanged();

private:
    void showReader();
    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
    QString found_; // the reader found last; empty when none
};

// Books a cash charge. Created at first use and kept for the run, so it shows
// what was left in its boxes last time.
class TShouFeiFm : public QDialog {
    Q_OBJECT
public:
    TShouFeiFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent = nullptr);
    void Button1Click(); // 确定

    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    QPlainTextEdit* Memo1;
    QPushButton* Button1;
    QPushButton* Button2;

private:
    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
};

} // namespace shelvar
