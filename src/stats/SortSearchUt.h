#pragma once

#include "lists/ListWindow.h"

class QComboBox;
class QPushButton;

namespace shelvar {

// 分类统计: quantity and value per 分类 of books or periodicals.
class TSortSearchFM : public ListWindow {
    Q_OBJECT
public:
    TSortSearchFM(Db& db, const Clock& clock, QWidget* parent = nullptr);

    void Button1Click(); // 统计 for the table named in ComboBox1
    void Button2Click(); // 导出Excel
    void Button3Click(); // 打印

    static QString reportTemplate() { return QStringLiteral(":/stats/classstat.json"); }
    QString printTemplate() const override { return reportTemplate(); }

    QComboBox* ComboBox1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    DataGrid* DBGrid1;

private:
    void runFor(const QString& typedTable);
};

} // namespace shelvar
