#pragma once

#include "lists/ListWindow.h"

class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace shelvar {

class LoginState;

// 资料入库登记信息统计: the books or periodicals taken into stock within a range.
class TBkRegFm : public ListWindow {
    Q_OBJECT
public:
    TBkRegFm(Db& db, const Clock& clock, QWidget* parent = nullptr);

    void Button1Click();     // 统计
    void ToolButton1Click(); // 打印: the report of the chosen item kind
    void ToolButton4Click(); // 管理员录入统计

    // "图书" or "期刊": the caption of the group around the radio buttons.
    QString itemTable() const;
    QString printTemplate() const override;
    static QString booksTemplate() { return QStringLiteral(":/stats/stockin_books.json"); }
    static QString periodicalsTemplate() { return QStringLiteral(":/stats/stockin_periodicals.json"); }

    QAction* ToolButton1;
    QAction* ToolButton2;
    QAction* ToolButton3;
    QAction* ToolButton4;
    QGroupBox* GroupBox1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QPushButton* Button1;
    DataGrid* dxDBGrid1;

private:
    void showColumnsOf(const QString& table);
};

} // namespace shelvar
