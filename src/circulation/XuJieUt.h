#pragma once

#include "circulation/Renewal.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace shelvar {

class Db;

// Renewal: finds one open loan by reader and item number and moves its due date.
class TXuJieFm : public QDialog {
    Q_OBJECT
public:
    explicit TXuJieFm(Db& db, QWidget* parent = nullptr);

    void Button1Click(); // 确定
    void Button2Click(); // 续借
    void Button3Click(); // 取消

    QLineEdit* Edit1; // 读者编号
    QLineEdit* Edit2; // 书刊编号
    QPushButton* Button1;
    QDateEdit* DateTimePicker1; // 应还日期
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;

private:
    void setFound(bool found);
    Renewal renewal_;
    std::optional<Renewal::Loan> loan_;
};

} // namespace shelvar
