#pragma once

#include "lists/ListWindow.h"

class QDateEdit;
class QPushButton;

namespace shelvar {

class Clock;
class Db;

// The income ledger over a period: listed, totalled, printed and exported.
class TShouRuCountFm : public ListWindow {
    Q_OBJECT
public:
    TShouRuCountFm(Db& db, const Clock& clock, QWidget* parent = nullptr);

    void Button1Click(); // 统计
    void Button2Click(); // 打印
    void Button3Click(); // Excel

    static QString reportTemplate() { return QStringLiteral(":/readers/incomelist.json"); }
    QString printTemplate() const override { return reportTemplate(); }

    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
};

} // namespace shelvar
