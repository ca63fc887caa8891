#pragma once

#include <QDialog>

class QAction;
class QToolBar;

namespace shelvar {

class DataGrid;
class Clock;
class Db;

// The administrator log: read, print, export and delete its records.
class TAdminLogFm : public QDialog {
    Q_OBJECT
public:
    TAdminLogFm(Db& db, const Clock& clock, QWidget* parent = nullptr);

    void ToolButton1Click(); // 删除当前
    void ToolButton6Click(); // 全部删除
    void ToolButton2Click(); // 导出Excel
    void ToolButton3Click(); // 打印

    // The log report of the listed records, as a resource path.
    static QString reportTemplate();

    QToolBar* ToolBar1;
    QAction* ToolButton1;
    QAction* ToolButton6;
    QAction* ToolButton2;
    QAction* ToolButton3;
    QAction* ToolButton5;
    DataGrid* grid;

private:
    Db& db_;
    const Clock& clock_;
};

} // namespace shelvar
