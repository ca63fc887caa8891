#pragma once

#include "lists/ListWindow.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBar;

namespace shelvar {

class Clock;
class Db;
class PreparedReport;
class WindowRegistry;
struct LoginState;

// The readers' management window: lists and searches readers, and from it
// the operator registers, edits, suspends, deletes, prints, exports and tops up.
class TRdSearchFm : public ListWindow {
    Q_OBJECT
public:
    TRdSearchFm(Db& db, const LoginState& state, const Clock& clock, WindowRegistry& registry,
                QWidget* parent = nullptr);

    void FormShow();
    void searchClick();     // 查询
    void addClick();        // 添加
    void editClick();       // 编辑
    void stateClick();      // 修改状态
    void deleteClick();     // 删除
    void refreshClick();    // 刷新
    void showAllClick();    // 显示全部
    void printClick();      // 打印报表
    void cardsClick();      // 借阅证
    void excelClick();      // 转EXCEL
    void topUpClick();      // 充值
    void photoClick();      // 照片

    // Card fronts then backs, one card per listed reader.
    PreparedReport readerCards();

    QString printTemplate() const override { return QStringLiteral(":/readers/readerlist.json"); }
    // The export keeps the photograph column, read reader by reader.
    QList<ExportLookup> exportLookups() const override;

    QAction* searchButton;
    QAction* addButton;
    QAction* editButton;
    QAction* stateButton;
    QAction* deleteButton;
    QAction* refreshButton;
    QAction* showAllButton;
    QAction* printButton;
    QAction* cardsButton;
    QAction* excelButton;
    QAction* topUpButton;
    QAction* photoButton;
    QAction* exitButton;
    QGroupBox* GroupBox1;
    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QCheckBox* CheckBox1;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QPushButton* Button1;

private:
    QString currentReader() const;

    const LoginState& state_;
    WindowRegistry& registry_;
};

} // namespace shelvar
