#pragma once

#include "lists/ListWindow.h"

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace shelvar {

class Clock;
class Db;

// The books that carry a reservation, with cancelling all of them and
// reserving one book for a reader until a date.
class TReserveFm : public ListWindow {
    Q_OBJECT
public:
    TReserveFm(Db& db, const Clock& clock, QWidget* parent = nullptr);

    void Button1Click(); // 取消全部预定
    void Button2Click(); // 刷新
    void Button4Click(); // 预定

    QAction* Button1;
    QAction* Button2;
    QAction* Button3; // 退出
    QLineEdit* Edit1; // 读者编号
    QLineEdit* Edit2; // 图书编号
    QDateEdit* DateTimePicker1; // 预定到期日期
    QPushButton* Button4;
};

} // namespace shelvar
