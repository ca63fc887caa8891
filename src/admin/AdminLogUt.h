#pragma once

#include "lists/ListWindow.h"

class QAction;
class QToolBar;

namespace shelvar {

class Clock;
class Db;

// The administrator log: read, print, export and delete its records.
class TAdminLogFm : public ListWindow {
    Q_OBJECT
public:
    TAdminLogFm(Db& db, const Clock& clock, QWidget* parent = nullptr);

    void ToolButton1Click(); // 删除当前
    void ToolButton6Click(); // 全部删除
    void ToolButton2Click(); // 导出Excel
    void ToolButton3Click(); // 打印

    // The log report of the listed records, as a resource path.
    static QString reportTemplate();
    QString printTemplate() const override { return reportTemplate(); }

    QAction* ToolButton1;
    QAction* ToolButton6;
    QAction* ToolButton2;
    QAction* ToolButton3;
    QAction* ToolButton5;
};

} // namespace shelvar
