#pragma once

#include "catalogue/BookList.h"
#include "catalogue/BookPrints.h"
#include "lists/ListWindow.h"

#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QThread;

namespace shelvar {

class Clock;
class Db;
class PreparedReport;
class WindowRegistry;
struct LoginState;

// 图书资料管理: the catalogue in a grid with its totals; searches, entry,
// editing, deletion, prints, export and recommendations start here.
class TBkSearchFm : public ListWindow {
    Q_OBJECT
public:
    TBkSearchFm(Db& db, const LoginState& state, const Clock& clock, WindowRegistry& registry,
                QWidget* parent = nullptr);

    void FormShow();
    void searchClick();     // 查询 (tool bar, button, Enter in the value box)
    void addClick();        // 添加
    void editClick();       // 编辑
    void deleteClick();     // 删除
    void showAllClick();    // 显示全部
    void barcodesClick();   // 打印条码
    void labelsClick();     // 打印标签
    void cardsClick();      // 打书录卡
    void classNosClick();   // 打分类号
    void oneBarcodeClick(); // 单打 → 条码
    void oneLabelClick();   // 单打 → 标签
    void oneCardClick();    // 单打 → 书录卡
    void recommendClick();  // 推荐 (context menu)
    void marcExportClick(); // 导出MARC: the shown rows as ISO 2709 records
    void combinedClick();   // 组合查询

    ~TBkSearchFm() override;

    // The totals over the whole catalogue into the label, read now.
    void showTotals();
    // The same read on a thread with its own connection, shown when they arrive.
    void startTotals();
    // After book entry: the books entered last.
    void reloadAfterEntry();
    // Shows the rows of a new statement from its first row; false when refused.
    bool showNewList(const QString& sql, const QVariantList& params = {});
    // Shows a statement from the combination search with its order.
    void showCombined(const BookQuery& query);

    // A print over every listed row, or over the current row alone; nothing
    // when the operator cancelled reading a long list or there is no row.
    std::optional<PreparedReport> preparePrint(BookPrint print, bool currentRowOnly = false);

    QString printTemplate() const override { return bookPrintTemplate(BookPrint::List); }

    QAction* searchButton;    // ToolButton1 查询
    QAction* addButton;       // ToolButton2 添加
    QAction* editButton;      // ToolButton3 编辑
    QAction* deleteButton;    // ToolButton4 删除
    QAction* refreshButton;   // ToolButton5 刷新
    QAction* showAllButton;   // ToolButton6 显示全部
    QAction* printButton;     // ToolButton7 打印
    QAction* barcodesButton;  // ToolButton8 打印条码
    QAction* labelsButton;    // ToolButton9 打印标签
    QAction* cardsButton;     // ToolButton10 打书录卡
    QAction* classNosButton;  // ToolButton11 打分类号
    QAction* singleButton;    // ToolButton12 单打
    QAction* excelButton;     // ToolButton13 转Excel
    QAction* marcButton;      // ToolButton15 导出MARC: the listed books as CNMARC records
    QAction* exitButton;      // ToolButton14 退出
    QMenu* PopupMenu2;        // 单打: 条码, 标签, 书录卡
    QAction* N2;              // 条码
    QAction* N3;              // 标签
    QAction* N4;              // 书录卡
    QMenu* PopupMenu1;        // the grid's context menu
    QAction* N1;              // 推荐

    QGroupBox* GroupBox1;     // 查询条件
    QComboBox* ComboBox1;     // the field
    QLineEdit* Edit1;         // the value
    QRadioButton* RadioButton1; // 精确
    QRadioButton* RadioButton2; // 模糊
    QPushButton* Button1;     // 查询
    QCheckBox* CheckBox1;     // 入库时间
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QPushButton* Button2;     // 组合查询
    QLabel* Label1;           // the totals

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString currentBook() const;

    const LoginState& state_;
    WindowRegistry& registry_;
    bool totalsAfterPaint_ = false;
    QThread* totalsThread_ = nullptr;
};

} // namespace shelvar
