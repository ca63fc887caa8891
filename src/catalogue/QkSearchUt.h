#pragma once

#include "catalogue/BookPrints.h"
#include "lists/ListWindow.h"

#include <optional>

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QRadioButton;

namespace shelvar {

class Clock;
class Db;
class WindowRegistry;
struct LoginState;

// 期刊管理: the periodical issues in a grid; searches, entry, editing,
// deletion, prints and export start here.
class TQkSearchFm : public ListWindow {
    Q_OBJECT
public:
    TQkSearchFm(Db& db, const LoginState& state, const Clock& clock, WindowRegistry& registry,
                QWidget* parent = nullptr);

    void FormShow();
    void searchClick();     // 查询 (tool bar, Enter in the value box)
    void addClick();        // 添加
    void editClick();       // 修改
    void deleteClick();     // 删除
    void showAllClick();    // 显示全部
    void barcodesClick();   // 打印条码
    void labelsClick();     // 打印标签
    void oneBarcodeClick(); // 单打 → 条码
    void oneLabelClick();   // 单打 → 标签

    // A print over every listed row, or over the current row alone; nothing
    // when the operator cancelled reading a long list or there is no row.
    std::optional<PreparedReport> preparePrint(PeriodicalPrint print, bool currentRowOnly = false);

    QString printTemplate() const override { return periodicalPrintTemplate(PeriodicalPrint::List); }

    QAction* searchButton;   // 查询
    QAction* addButton;      // 添加
    QAction* editButton;     // 修改
    QAction* deleteButton;   // 删除
    QAction* refreshButton;  // 刷新
    QAction* showAllButton;  // 显示全部
    QAction* printButton;    // 打印
    QAction* barcodesButton; // 打印条码
    QAction* labelsButton;   // 打印标签
    QAction* singleButton;   // 单打
    QAction* excelButton;    // 转Excel
    QAction* exitButton;     // 退出
    QMenu* PopupMenu1;       // 单打: 条码, 标签
    QAction* N1;             // 条码
    QAction* N2;             // 标签

    QGroupBox* GroupBox1;       // 查询条件
    QComboBox* ComboBox1;       // the field
    QLineEdit* Edit1;           // the value
    QRadioButton* RadioButton1; // 精确
    QRadioButton* RadioButton2; // 模糊

private:
    const LoginState& state_;
    WindowRegistry& registry_;
};

} // namespace shelvar
