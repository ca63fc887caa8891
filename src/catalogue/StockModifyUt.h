#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace shelvar {

class Clock;
class Db;
struct LoginState;

// 销售库存修改: the corrected 数量 of the book being edited.
class TStockModifyFm : public QDialog {
    Q_OBJECT
public:
    TStockModifyFm(Db& db, const LoginState& state, const Clock& clock, const QString& number, const QString& quantity,
                   QWidget* parent = nullptr);

    void Button1Click(); // 确定
    void Button2Click(); // 取消

    QLineEdit* Edit1;     // 库存:
    QPushButton* Button1; // 确定
    QPushButton* Button2; // 取消

signals:
    void stockStored(const QString& quantity);

private:
    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
    QString number_;
};

} // namespace shelvar
