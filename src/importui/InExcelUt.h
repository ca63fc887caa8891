#pragma once

#include "import/ExcelImport.h"

#include <QDialog>

class QCheckBox;
class QElapsedTimer;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace shelvar {

class Clock;
class Db;
struct LoginState;

// The Excel import window family: the sheet's header row (list A) beside
// the field list (list B), a run over the rows below the header, and what
// failed. The four windows differ only by their column table and a few
// controls (see the subclasses below).
class TInExcelFm : public QDialog {
    Q_OBJECT
public:
    void FormShow();
    void Button3Click();     // 选择Excel
    void Button6Click();     // 开始导入
    void Button5Click();     // 清空list
    void Button4Click();     // 退出
    void Button7Click();     // 生成Excel
    void Button8Click();     // 确定: the start value
    void Button9Click();     // 取消导入: stops between rows
    void CheckBox2Click();   // 自定义起始编号

    QPushButton* Button3;
    QPushButton* Button6;
    QPushButton* Button5;
    QPushButton* Button4;
    QPushButton* Button7 = nullptr;   // books and periodicals
    QPushButton* Button8 = nullptr;   // with numbering
    QPushButton* Button9;
    QListWidget* ListBox1;   // list A: the sheet's first row
    QListWidget* ListBox2;   // list B: the field list
    QPlainTextEdit* Memo1;   // failed rows and the summary
    QTreeWidget* ListView1 = nullptr; // failed rows with their cells (books and periodicals)
    QLineEdit* Edit1;        // the last failed statement
    QLabel* Label1;          // data rows
    QLabel* Label2;          // columns
    QLabel* Label12;         // elapsed time
    QLabel* Label14 = nullptr;        // start value
    QCheckBox* CheckBox1 = nullptr;   // date-time numbers
    QCheckBox* CheckBox2 = nullptr;   // numbers from the start value
    QLineEdit* Edit2 = nullptr;       // start value entry
    QProgressBar* ProgressBar1;

    // The path chosen with 选择Excel; 开始导入 reads it again.
    QString chosenPath() const { return path_; }
    const import::ImportResult& lastResult() const { return result_; }

protected:
    struct Look {
        import::ImportKind kind;
        const char* objectName;
        QString caption;
        QString dateTimeBoxCaption; // empty: no numbering controls
        QString failureReasons;     // the guidance line on why rows fail
        bool autoNumberHint;        // "如果您的Excel数据中没有编号..."
        bool failedList;            // ListView1 and 生成Excel
        bool showStatement;         // Edit1
        bool showTime;              // Label12
    };
    TInExcelFm(const Look& look, Db& db, const LoginState& state, const Clock& clock, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;

private:
    void showResult(const QElapsedTimer& started);

    Look look_;
    const import::ImportTable& table_;
    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
    QString path_;
    bool cancelRequested_ = false;
    bool running_ = false;
    import::ImportResult result_;
};

// 图书
class TInExcelDataFm : public TInExcelFm {
    Q_OBJECT
public:
    TInExcelDataFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent = nullptr);
};

// 读者库
class TInExcelRdFm : public TInExcelFm {
    Q_OBJECT
public:
    TInExcelRdFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent = nullptr);
};

// 期刊
class TInExcelQkFm : public TInExcelFm {
    Q_OBJECT
public:
    TInExcelQkFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent = nullptr);
};

// 借出记录: no numbering; rows without 编号 or 名称 are skipped; no counter changes.
class TInExcelJyFm : public TInExcelFm {
    Q_OBJECT
public:
    TInExcelJyFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent = nullptr);
};

} // namespace shelvar
