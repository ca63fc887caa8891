#pragma once

#include "lists/ListWindow.h"

class QDateEdit;
class QPushButton;

namespace shelvar {

// 管理员录入量统计: how many books each operator entered, and their total price.
class TAdminLuRuStatFm : public ListWindow {
    Q_OBJECT
public:
    TAdminLuRuStatFm(Db& db, const Clock& clock, QWidget* parent = nullptr);

    void Button1Click(); // 统计: shows the statement, then runs it

    static QString reportTemplate() { return QStringLiteral(":/stats/operatorentry.json"); }
    QString printTemplate() const override { return reportTemplate(); }

    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    DataGrid* dxDBGrid1;
};

} // namespace shelvar
