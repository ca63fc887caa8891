#pragma once

#include <QDialog>

class QDateEdit;
class QPushButton;

namespace shelvar {

class Clock;
class DataGrid;
class Db;

// The income ledger over a period: listed, totalled, printed and exported.
class TShouRuCountFm : public QDialog {
    Q_OBJECT
public:
    TShouRuCountFm(Db& db, const Clock& clock, QWidget* parent = nullptr);

    void Button1Click(); // 统计
    void Button2Click(); // 打印
    void Button3Click(); // Excel

    static QString reportTemplate() { return QStringLiteral(":/readers/incomelist.json"); }

    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    DataGrid* grid;

private:
    Db& db_;
    const Clock& clock_;
};

} // namespace shelvar
