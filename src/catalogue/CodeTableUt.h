#pragma once

#include "catalogue/CodeTable.h"

#include <QDialog>
#include <QList>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolBar;

namespace shelvar {

class DataGrid;
class Db;
struct LoginState;

// The editor of one code table. One class serves all twelve editors; the
// configuration says which table, which boxes and which rules differ. The
// window's object name is the editor's own (TBkKindFm, TRdKindFm, ...).
class TCodeTableFm : public QDialog {
    Q_OBJECT
public:
    TCodeTableFm(Db& db, const LoginState& state, const CodeTableConfig& config, QWidget* parent = nullptr);

    void ToolButton1Click(); // 添加
    void ToolButton2Click(); // 修改
    void ToolButton5Click(); // 保存
    void ToolButton4Click(); // 取消
    void ToolButton3Click(); // 删除

    bool editing() const { return editing_; }

    QToolBar* ToolBar1;
    QAction* ToolButton1;
    QAction* ToolButton2;
    QAction* ToolButton5;
    QAction* ToolButton4;
    QAction* ToolButton3;
    QAction* ToolButton6;
    QAction* ToolButton7;
    QGroupBox* GroupBox1;
    QList<QLineEdit*> boxes; // DBEdit1 (the name box), DBEdit2, ...
    DataGrid* grid;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setBrowsing();
    void setEditing(bool newRow);
    void showCurrentRow();
    QString title() const;

    Db& db_;
    const LoginState& state_;
    CodeTable table_;
    bool editing_ = false;
    QVariant originalKey_; // null while adding a new row
};

} // namespace shelvar
