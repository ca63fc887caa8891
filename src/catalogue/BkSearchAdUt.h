#pragma once

#include "catalogue/BookList.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace shelvar {

class Db;

// 组合查询: up to two conditions and an order for the book list.
class TBkSearchAdFm : public QDialog {
    Q_OBJECT
public:
    explicit TBkSearchAdFm(Db& db, QWidget* parent = nullptr);

    void Button1Click(); // ok

    QComboBox* ComboBox1; // first field
    QComboBox* ComboBox2; // first operator
    QLineEdit* Edit1;     // first value
    QComboBox* ComboBox3; // second field
    QComboBox* ComboBox4; // second operator
    QLineEdit* Edit2;     // second value
    QComboBox* ComboBox5; // order field
    QComboBox* ComboBox6; // direction
    QPushButton* Button1; // ok
    QPushButton* Button2; // exit

signals:
    // The statement for the book list, with its order.
    void queryChosen(const BookQuery& query);

private:
    Db& db_;
};

} // namespace shelvar
