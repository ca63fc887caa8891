/*
 * Builds the loan history window. Five text boxes, two date ranges each enabled by its check box,
 * and a 是/否 choice feed conditions(); LoanRecords::build turns those into a parameterised
 * statement, which searchClick shows in the inherited grid. FormShow opens the window on every
 * record, and Enter in any text box searches. deleteClick reads the current grid row, asks with
 * LoanRecords::deleteQuestion, hands the row's id to LoanRecords::remove, then reloads the list.
 */
#include "admin/BkJySearchUt.h"

#include "admin/LoanRecords.h"
#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "widgets/DataGrid.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

// Q_INIT_RESOURCE may not be expanded inside a namespace, so it sits in this file-level function.
// It registers the admin resources that hold the print template named by reportTemplate().
static void loadAdminResources()
{
    Q_INIT_RESOURCE(admin);
}

namespace shelvar {

TBkJySearchFm::TBkJySearchFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent)
    : ListWindow(db, clock, "TBkJySearchFm", QStringLiteral("借阅信息查询"), parent), state_(state)
{
    loadAdminResources();
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowState(Qt::WindowMaximized);
    // Print, Excel export and exit come from ListWindow helpers; only search and delete are
    // handled in this class.
    ToolButton1 = namedAction(ToolBar1, "ToolButton1", QStringLiteral("查询"), this, &TBkJySearchFm::searchClick);
    ToolButton2 = addPrintAction("ToolButton2", QStringLiteral("打印"));
    ToolButton3 = addExcelAction("ToolButton3", QStringLiteral("转EXCEL"));
    ToolButton4 = namedAction(ToolBar1, "ToolButton4", QStringLiteral("删除"), this, &TBkJySearchFm::deleteClick);
    ToolButton5 = addExitAction("ToolButton5");

    GroupBox1 = new QGroupBox(QStringLiteral("请设定查询条件"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* boxes = new QGridLayout(GroupBox1);
    // Column index c puts the label in grid column 2c and the box in 2c+1, all in row 0, so the
    // fifth box (c = 4) takes columns 8 and 9. Enter in a box runs the same search as the toolbar.
    auto edit = [&](const char* name, const char* caption, int column) {
        QLineEdit* box = namedEdit(name, GroupBox1);
        auto* label = new QLabel(QString::fromUtf8(caption), GroupBox1);
        label->setBuddy(box);
        box->setAccessibleName(label->text());
        boxes->addWidget(label, 0, column * 2);
        boxes->addWidget(box, 0, column * 2 + 1);
        onSignal(box, &QLineEdit::returnPressed, this, &TBkJySearchFm::searchClick);
        return box;
    };
    Edit1 = edit("Edit1", "编号:", 0);
    Edit2 = edit("Edit2", "名称:", 1);
    Edit3 = edit("Edit3", "条形码:", 2);
    Edit4 = edit("Edit4", "读者编号:", 3);
    Edit5 = edit("Edit5", "读者姓名:", 4);

    // Both date boxes of a range start disabled and follow their check box. A range that has not
    // been ticked can't be edited, and conditions() leaves it out.
    auto dates = [&](const char* checkName, const char* caption, const char* fromName, const char* toName, int row,
                     QCheckBox*& check, QDateEdit*& from, QDateEdit*& to) {
        check = new QCheckBox(QString::fromUtf8(caption), GroupBox1);
        check->setObjectName(QString::fromLatin1(checkName));
        from = new QDateEdit(GroupBox1);
        from->setObjectName(QString::fromLatin1(fromName));
        to = new QDateEdit(GroupBox1);
        to->setObjectName(QString::fromLatin1(toName));
        for (QDateEdit* d : {from, to}) {
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            // Both ends start on the clock's today, so ticking the box alone gives a one-day
            // range.
            d->setDate(clock.today());
            d->setEnabled(false);
            connect(check, &QCheckBox::toggled, d, &QWidget::setEnabled);
        }
        from->setAccessibleName(check->text());
        to->setAccessibleName(QStringLiteral("到"));
        boxes->addWidget(check, row, 0, 1, 2);
        boxes->addWidget(from, row, 2);
        boxes->addWidget(new QLabel(QStringLiteral("到"), GroupBox1), row, 3);
        boxes->addWidget(to, row, 4);
    };
    dates("CheckBox1", "借阅时间 从", "DateTimePicker1", "DateTimePicker2", 1, CheckBox1, DateTimePicker1, DateTimePicker2);
    dates("CheckBox2", "归还时间 从", "DateTimePicker3", "DateTimePicker4", 2, CheckBox2, DateTimePicker3, DateTimePicker4);
    CheckBox3 = new QCheckBox(QStringLiteral("已还"), GroupBox1);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setAccessibleName(CheckBox3->text());
    // The combo box is enabled only while 已还 is ticked; FormShow sets its first state to match.
    connect(CheckBox3, &QCheckBox::toggled, ComboBox1, &QWidget::setEnabled);
    boxes->addWidget(CheckBox3, 1, 6);
    boxes->addWidget(ComboBox1, 1, 7);
    addAboveGrid(GroupBox1);

    // These names must match the columns of LoanRecords::listSql, which returns them in this
    // order.
    const QList<GridColumn> columns{
        {"读者编号", "读者编号"}, {"读者姓名", "读者姓名"}, {"条形码", "条形码"}, {"编号", "编号"}, {"名称", "名称"},
        {"类别", "类别"}, {"价格", "价格", false, GridFormat::Money}, {"附件", "附件"}, {"借阅日期", "借阅日期"},
        {"归还日期", "归还日期"}, {"应还日期", "应还日期"}, {"已还", "已还"}, {"租金", "租金", false, GridFormat::Money},
        {"借阅经手人", "借阅经手人"}, {"归还经手人", "归还经手人"}, {"物品状况", "物品状况"},
        {"赔偿金额", "赔偿金额", false, GridFormat::Money}, {"归还备注", "归还备注"},
        {"实际租期", "实际租期", false, GridFormat::Integer}, {"实际租金", "实际租金", false, GridFormat::Money},
        {"罚金", "罚金", false, GridFormat::Money}, {"id", "id", false, GridFormat::Integer},
        {"押金", "押金", true, GridFormat::Money}, {"cardId", "cardId", true}, {"物品级别", "物品级别", true}};
    grid->setColumns(columns);
    // deleteClick reads this id column from the current row to know which record to delete.
    grid->setKeyField(QStringLiteral("id"));
    // Rent, compensation and the count in whole numbers.
    grid->setSummaries({{QStringLiteral("价格"), GridSummary::Kind::Sum, GridFormat::Money},
                        {QStringLiteral("租金"), GridSummary::Kind::Sum, GridFormat::Integer},
                        {QStringLiteral("赔偿金额"), GridSummary::Kind::Sum, GridFormat::Integer},
                        {QStringLiteral("实际租金"), GridSummary::Kind::Sum, GridFormat::Money},
                        {QStringLiteral("罚金"), GridSummary::Kind::Sum, GridFormat::Money},
                        {QStringLiteral("id"), GridSummary::Kind::Count, GridFormat::Integer}});
    resize(1100, 700);
    // Called once here so the window opens already filled with every loan record.
    FormShow();
}

void TBkJySearchFm::FormShow()
{
    // Only the text boxes and the two "to" dates are reset. The "from" dates and the three check
    // boxes keep what they held.
    for (QLineEdit* box : {Edit1, Edit2, Edit3, Edit4, Edit5})
        box->clear();
    DateTimePicker2->setDate(clock_.today());
    DateTimePicker4->setDate(clock_.today());
    // The unfiltered list comes from listSql directly, because build refuses a search with no
    // condition.
    showQuery(LoanRecords::listSql());
    // Cleared before adding so repeated calls don't stack duplicate items; index 0 selects 是.
    ComboBox1->clear();
    ComboBox1->addItems({QStringLiteral("是"), QStringLiteral("否")});
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setEnabled(CheckBox3->isChecked());
}

LoanConditions TBkJySearchFm::conditions() const
{
    // Texts go as typed, blanks included; build trims them. A range or the 已还 value is set only
    // when its check box is ticked, so an unticked range never limits the search, whatever its
    // dates.
    LoanConditions c;
    c.编号 = Edit1->text();
    c.名称 = Edit2->text();
    c.条形码 = Edit3->text();
    c.读者编号 = Edit4->text();
    c.读者姓名 = Edit5->text();
    if (CheckBox1->isChecked())
        c.lent = std::pair{DateTimePicker1->date(), DateTimePicker2->date()};
    if (CheckBox2->isChecked())
        c.returned = std::pair{DateTimePicker3->date(), DateTimePicker4->date()};
    if (CheckBox3->isChecked())
        c.已还 = ComboBox1->currentText();
    return c;
}

void TBkJySearchFm::searchClick()
{
    const LoanQuery q = LoanRecords::build(conditions());
    // A refused search (no condition, or a range ending before it starts) leaves the grid as it
    // was and only shows the message.
    if (!q.refusal.isEmpty()) {
        Prompt::info(this, q.refusal);
        return;
    }
    showQuery(q.sql, q.params);
}

void TBkJySearchFm::deleteClick()
{
    // Checked here before asking; LoanRecords::remove checks the same right again.
    if (!state_.qxadmin) {
        Prompt::info(this, QStringLiteral("没有管理员权限！"));
        return;
    }
    // With no current row there is nothing to delete, and nothing is shown.
    if (grid->currentRow() < 0)
        return;
    // The grid's 已还 text only decides whether the question warns about the counts. remove rereads
    // the record and decides from the database.
    const bool open = grid->value(QStringLiteral("已还")).toString() == QStringLiteral("否");
    if (!Prompt::ask(this, LoanRecords::deleteQuestion(grid->value(QStringLiteral("读者姓名")).toString(),
                                                        grid->value(QStringLiteral("名称")).toString(), open)))
        return;
    const auto outcome = LoanRecords(db_, state_, clock_).remove(grid->value(QStringLiteral("id")).toLongLong());
    // The message is shown whether or not the delete succeeded, and the list is reloaded either
    // way.
    Prompt::info(this, outcome.message);
    refreshList();
}

} // namespace shelvar
