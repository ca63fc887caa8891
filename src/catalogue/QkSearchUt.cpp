/*
 * Shows the periodical issues in a ListWindow grid, with a tool bar and a search group above it.
 * The list's statements come from PeriodicalList: the full list on FormShow and 显示全部, and the
 * one-field search on 查询 or Enter. 添加 and 修改 open modal dialogs through the window registry, and a
 * saved edit refreshes the grid through issueSaved. 删除 reads the current row's 编号 and calls
 * PeriodicalList::deleteIssue. The print actions choose a periodical template and run it over the
 * whole list or over the current row only.
 */
#include "catalogue/QkSearchUt.h"

#include "catalogue/Periodicals.h"
#include "catalogue/QkAddUt.h"
#include "catalogue/QkEditUt.h"
#include "config/LoginState.h"
#include "db/Db.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"
#include "widgets/WindowRegistry.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

namespace shelvar {

TQkSearchFm::TQkSearchFm(Db& db, const LoginState& state, const Clock& clock, WindowRegistry& registry, QWidget* parent)
    : ListWindow(db, clock, "TQkSearchFm", QStringLiteral("期刊管理"), parent), state_(state), registry_(registry)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto add = [this](const char* name, const char* caption, void (TQkSearchFm::*handler)()) {
        return namedAction(ToolBar1, name, QString::fromUtf8(caption), this, handler);
    };
    searchButton = add("ToolButton1", "查询", &TQkSearchFm::searchClick);
    addButton = add("ToolButton2", "添加", &TQkSearchFm::addClick);
    editButton = add("ToolButton3", "修改", &TQkSearchFm::editClick);
    deleteButton = add("ToolButton4", "删除", &TQkSearchFm::deleteClick);
    refreshButton = addRefreshAction("ToolButton5");
    showAllButton = add("ToolButton6", "显示全部", &TQkSearchFm::showAllClick);
    printButton = addPrintAction("ToolButton7");
    barcodesButton = add("ToolButton8", "打印条码", &TQkSearchFm::barcodesClick);
    labelsButton = add("ToolButton9", "打印标签", &TQkSearchFm::labelsClick);
    // The drop-down's action is returned through singleButton. Its two menu items print the
    // current row only.
    PopupMenu1 = addDropDownAction("ToolButton10", QStringLiteral("单打"), &singleButton);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = addMenuItem(PopupMenu1, "N1", QStringLiteral("条码"), this, &TQkSearchFm::oneBarcodeClick);
    N2 = addMenuItem(PopupMenu1, "N2", QStringLiteral("标签"), this, &TQkSearchFm::oneLabelClick);
    excelButton = addExcelAction("ToolButton11");
    exitButton = addExitAction("ToolButton12");

    GroupBox1 = new QGroupBox(QStringLiteral("查询条件"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ComboBox1 = namedCombo("ComboBox1", GroupBox1);
    ComboBox1->setAccessibleName(QStringLiteral("查询字段"));
    Edit1 = namedEdit("Edit1", GroupBox1);
    Edit1->setAccessibleName(QStringLiteral("查询内容"));
    RadioButton1 = new QRadioButton(QStringLiteral("精确"), GroupBox1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("模糊"), GroupBox1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    // Fuzzy matching is the default; exact is used only when 精确 is checked.
    RadioButton2->setChecked(true);
    // Enter in the value box runs the same search as the 查询 button.
    onSignal(Edit1, &QLineEdit::returnPressed, this, &TQkSearchFm::searchClick);
    auto* conditions = new QHBoxLayout(GroupBox1);
    conditions->addWidget(ComboBox1);
    conditions->addWidget(Edit1, 1);
    conditions->addWidget(RadioButton1);
    conditions->addWidget(RadioButton2);
    conditions->addStretch();
    addAboveGrid(GroupBox1);

    using F = GridFormat;
    // Entries marked true are hidden columns. 数量, 借出次数 and 价格 carry integer or money formats.
    grid->setColumns({{"编号", "编号"}, {"名称", "名称"}, {"条形码", "条形码"}, {"分类", "分类"}, {"出版社", "出版社"},
                      {"存放位置", "存放位置"}, {"数量", "数量", false, F::Integer}, {"ISSN", "ISSN"},
                      {"国内统一刊号", "国内统一刊号"}, {"邮发代号", "邮发代号"}, {"出版时间", "出版时间"},
                      {"第几期", "第几期"}, {"入库时间", "入库时间"}, {"总第几期", "总第几期"},
                      {"价格", "价格", false, F::Money}, {"币种", "币种"}, {"借出次数", "借出次数", false, F::Integer},
                      {"状态", "状态"}, {"简介", "简介", true}, {"图片地址", "图片地址", true},
                      {"绝对地址", "绝对地址", true},
                      // The table's other columns stay out of sight, as the list never showed them.
                      {"物品级别", "物品级别", true}, {"二级分类", "二级分类", true}, {"py", "py", true},
                      {"来源", "来源", true}, {"捐赠人", "捐赠人", true}, {"登记人", "登记人", true},
                      {"预定状况", "预定状况", true}, {"预定到期时间", "预定到期时间", true}});
    // 编号 is the key; 修改 and 删除 read it from the current row to find the issue.
    grid->setKeyField(QStringLiteral("编号"), GridKey::NeverEmpty);
    grid->useTextIndexOf(QStringLiteral("期刊"), QStringLiteral("编号"));
    // The footer counts rows by 编号 and sums 数量. For example, rows with 数量 1, 2 and 5 show a count
    // of 3 and a sum of 8.
    grid->setSummaries({{QStringLiteral("编号"), GridSummary::Kind::Count, GridFormat::Integer},
                        {QStringLiteral("数量"), GridSummary::Kind::Sum, GridFormat::Integer}});
    // A double click edits only when 修改 is enabled, so the qxqkxg permission governs both ways
    // into editing.
    onSignal(grid, &DataGrid::rowDoubleClicked, this, [this] {
        if (editButton->isEnabled())
            editClick();
    });

    resize(1200, 760);
    FormShow();
}

void TQkSearchFm::FormShow()
{
    // Each action follows its own permission in the login state.
    addButton->setEnabled(state_.qxadddata);
    editButton->setEnabled(state_.qxqkxg);
    deleteButton->setEnabled(state_.qxdel);
    showQuery(PeriodicalList::allSql());
    ComboBox1->clear();
    ComboBox1->addItems(PeriodicalList::searchFields());
    // The search fields are reset to 编号 with an empty value every time the window is shown.
    ComboBox1->setCurrentText(QStringLiteral("编号"));
    Edit1->clear();
}

void TQkSearchFm::searchClick()
{
    // search refuses the query when either box is empty or the field is not a column of 期刊; exact
    // is true only when 精确 is checked.
    const BookQuery q = PeriodicalList(db_).search(ComboBox1->currentText(), Edit1->text(), RadioButton1->isChecked());
    if (!q.refusal.isEmpty()) {
        Prompt::info(this, q.refusal);
        return;
    }
    // A new list starts at its first row.
    grid->clear();
    // The typed value travels as a parameter, separate from the statement text.
    showQuery(q.sql, q.params);
}

void TQkSearchFm::showAllClick()
{
    // Cleared as in a search, so the full list starts at its first row.
    grid->clear();
    showQuery(PeriodicalList::allSql());
}

void TQkSearchFm::addClick()
{
    registry_.open<TQkAddFm>(WindowRegistry::Mode::Modal, [this] { return new TQkAddFm(db_, state_, clock_, this); });
}

void TQkSearchFm::editClick()
{
    // With no current row there is nothing to edit, and the click does nothing.
    if (grid->currentRow() < 0)
        return;
    const QString number = grid->value(QStringLiteral("编号")).toString();
    registry_.open<TQkEditFm>(WindowRegistry::Mode::Modal, [&] {
        auto* w = new TQkEditFm(db_, state_, number, this);
        // Refreshing the grid after a save shows the edited values in the list.
        onSignal(w, &TQkEditFm::issueSaved, this, [this] { grid->refresh(); });
        return w;
    });
}

void TQkSearchFm::deleteClick()
{
    if (grid->currentRow() < 0)
        return;
    // The number is read before deleteAfterAsking runs the lambda that deletes by it; deleteIssue
    // throws DbError when the database refuses.
    const QString number = grid->value(QStringLiteral("编号")).toString();
    deleteAfterAsking(grid->value(QStringLiteral("名称")).toString(),
                      [&] { PeriodicalList(db_).deleteIssue(number); });
}

// The template depends on the print kind. The result is nothing when the operator cancels reading
// a long list or when there is no row.
std::optional<PreparedReport> TQkSearchFm::preparePrint(PeriodicalPrint print, bool currentRowOnly)
{
    const QString path = periodicalPrintTemplate(print);
    return currentRowOnly ? prepareOverCurrentRow(path) : prepareOverList(path);
}

void TQkSearchFm::barcodesClick()
{
    showPrint(preparePrint(PeriodicalPrint::Barcodes), QStringLiteral("期刊条码"));
}

void TQkSearchFm::labelsClick()
{
    showPrint(preparePrint(PeriodicalPrint::Labels), QStringLiteral("期刊标签"));
}

void TQkSearchFm::oneBarcodeClick()
{
    showPrint(preparePrint(PeriodicalPrint::Barcodes, true), QStringLiteral("条码"));
}

void TQkSearchFm::oneLabelClick()
{
    // The single-row label uses the Label template, which differs from the Labels template the
    // whole-list print uses.
    showPrint(preparePrint(PeriodicalPrint::Label, true), QStringLiteral("标签"));
}

} // namespace shelvar
