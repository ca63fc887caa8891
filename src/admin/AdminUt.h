#pragma once

#include <QDialog>
#include <QList>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolBar;

namespace shelvar {

class Db;
class DataGrid;

// The administrators and their permissions: browsing the list, or editing
// one administrator (after 添加 or 修改, until 保存 or 取消).
class TAdminFm : public QDialog {
    Q_OBJECT
public:
    explicit TAdminFm(Db& db, QWidget* parent = nullptr);

    void ToolButton1Click(); // 添加
    void ToolButton2Click(); // 修改
    void ToolButton5Click(); // 保存
    void ToolButton4Click(); // 取消
    void ToolButton3Click(); // 删除

    bool editing() const { return mode_ != Mode::Browsing; }
    // The check box of a permission column ("qxAdmin").
    QCheckBox* permissionBox(const QString& column) const;

    QToolBar* ToolBar1;
    QAction* ToolButton1;
    QAction* ToolButton2;
    QAction* ToolButton5;
    QAction* ToolButton4;
    QAction* ToolButton3;
    QAction* ToolButton7;
    DataGrid* DBGrid1;
    QLineEdit* DBEdit1;
    QGroupBox* GroupBox2;
    QList<QCheckBox*> permissionBoxes; // in the order of Administrators::permissions()
    QLabel* Label2;

private:
    enum class Mode { Browsing, Adding, Editing };
    void setMode(Mode mode);
    // Shows the current row of the list in the name box and the check boxes.
    void showCurrent();
    QString currentName() const;

    Db& db_;
    Mode mode_ = Mode::Browsing;
    QString editedName_; // the name the row had when 修改 began
};

} // namespace shelvar
