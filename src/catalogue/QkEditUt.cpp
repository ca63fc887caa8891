/*
 * Edits one stored issue, picked by the 编号 given at construction. FormShow fills the pick lists,
 * loads the issue through PeriodicalEdit::load, writes it into the boxes and keeps what the boxes
 * then show as loaded_. 保存 checks the permission and the values, then hands loaded_ and the
 * current values to PeriodicalEdit::save, so only the columns that differ are written. The row is
 * matched by the original number, so 编号 itself can be changed. After a save the dialog emits
 * issueSaved and closes.
 */
#include "catalogue/QkEditUt.h"

#include "catalogue/Periodicals.h"
#include "config/LoginState.h"
#include "db/Db.h"
#include "widgets/FormHelpers.h"
#include "widgets/InputFilters.h"
#include "widgets/Prompt.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar {

TQkEditFm::TQkEditFm(Db& db, const LoginState& state, const QString& number, QWidget* parent)
    : QDialog(parent), db_(db), state_(state), number_(number)
{
    setObjectName(QStringLiteral("TQkEditFm"));
    setWindowTitle(QStringLiteral("期刊编辑"));

    DBEdit1 = namedEdit("DBEdit1", this);
    DBEdit2 = namedEdit("DBEdit2", this);
    DBEdit3 = namedEdit("DBEdit3", this);
    DBComboBox1 = namedCombo("DBComboBox1", this);
    DBComboBox2 = namedCombo("DBComboBox2", this);
    DBComboBox3 = namedCombo("DBComboBox3", this);
    DBEdit4 = namedEdit("DBEdit4", this);
    allowDigitsOnly(DBEdit4);
    DBEdit5 = namedEdit("DBEdit5", this);
    DBEdit6 = namedEdit("DBEdit6", this);
    DBComboBox4 = namedCombo("DBComboBox4", this);
    DBEdit7 = namedEdit("DBEdit7", this);
    DBEdit8 = namedEdit("DBEdit8", this);
    DBEdit9 = namedEdit("DBEdit9", this);
    DBEdit10 = namedEdit("DBEdit10", this);
    DBEdit11 = namedEdit("DBEdit11", this);
    // Disabled: the initials come only from the name box's textChanged connection.
    DBEdit11->setEnabled(false);
    DBEdit12 = namedEdit("DBEdit12", this);
    allowDecimalOnly(DBEdit12);
    DBComboBox5 = namedCombo("DBComboBox5", this);
    DBEdit13 = namedEdit("DBEdit13", this);
    // 借出次数 is stored as an integer, so only digits are accepted.
    allowDigitsOnly(DBEdit13);
    // 入库时间 is saved by parsing the box text with kDateTimeFormat, the same format loadRow writes,
    // and text that does not parse is stored as null.
    DBDateTimeEdit1 = enteredDateEditor("DBDateTimeEdit1", this);
    DBComboBox6 = namedCombo("DBComboBox6", this);
    DBMemo1 = namedMemo("DBMemo1", this, 60);
    Button1 = namedButton("Button1", QStringLiteral("保存"), this, &TQkEditFm::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("取消"), this, &TQkEditFm::Button2Click);

    auto place = [](QFormLayout* column, const char* caption, QWidget* box) {
        column->addRow(captionOf(box, QString::fromUtf8(caption)), box);
    };
    auto* left = new QFormLayout;
    place(left, "编号", DBEdit1);
    place(left, "名称", DBEdit2);
    place(left, "条形码", DBEdit3);
    place(left, "出版社", DBComboBox1);
    place(left, "物品级别", DBComboBox2);
    place(left, "存放位置", DBComboBox3);
    place(left, "数量", DBEdit4);
    place(left, "国内统一刊号", DBEdit5);
    place(left, "ISSN", DBEdit6);
    place(left, "分类", DBComboBox4);
    auto* right = new QFormLayout;
    place(right, "邮发代号", DBEdit7);
    place(right, "第几期", DBEdit8);
    place(right, "总第几期", DBEdit9);
    // 出版时间 is a plain text box here, and its text is written to the column unchanged.
    place(right, "出版时间", DBEdit10);
    place(right, "拼音", DBEdit11);
    place(right, "价格", DBEdit12);
    place(right, "状态", DBComboBox5);
    place(right, "借出次数", DBEdit13);
    place(right, "入库时间", DBDateTimeEdit1);
    place(right, "二级分类", DBComboBox6);
    auto* below = new QFormLayout;
    place(below, "简介", DBMemo1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(below);
    layout->addLayout(buttonRow({Button1, Button2}));

    // Editing the name rebuilds the initials untrimmed. When the issue is loaded, py is written
    // after 名称, so the stored py is what is shown until the name is edited.
    connect(DBEdit2, &QLineEdit::textChanged, this, [this](const QString& name) { DBEdit11->setText(pinyinUntrimmed(name)); });

    FormShow();
}

// Unlike the entry window, this map also holds 借出次数 and 入库时间, so those columns can be edited here.
QList<ColumnBox> TQkEditFm::boxes() const
{
    return {{"编号", DBEdit1},         {"名称", DBEdit2},          {"条形码", DBEdit3},     {"出版社", DBComboBox1},
            {"物品级别", DBComboBox2}, {"存放位置", DBComboBox3},  {"数量", DBEdit4},       {"国内统一刊号", DBEdit5},
            {"ISSN", DBEdit6},         {"分类", DBComboBox4},      {"邮发代号", DBEdit7},   {"第几期", DBEdit8},
            {"总第几期", DBEdit9},     {"出版时间", DBEdit10},     {"价格", DBEdit12},      {"状态", DBComboBox5},
            {"借出次数", DBEdit13},    {"入库时间", DBDateTimeEdit1}, {"二级分类", DBComboBox6}, {"简介", DBMemo1},
            {"py", DBEdit11}}; // after the name, whose change rebuilds it
}

ColumnValues TQkEditFm::values() const
{
    return readBoxes(boxes());
}

void TQkEditFm::FormShow()
{
    // The lists are filled before the issue is written, so its values land in combos that already
    // hold their items.
    fillPickLists(db_, {{DBComboBox1, "出版社名", "出版社名"},
                        {DBComboBox2, "物品级别", "名称"},
                        {DBComboBox3, "存放位置", "存放位置名"},
                        {DBComboBox4, "分类", "名称"},
                        {DBComboBox6, "二级分类", "名称"}});
    fillPickList(DBComboBox5, {QStringLiteral("正常"), QStringLiteral("不外借")});
    const auto issue = PeriodicalEdit(db_).load(number_);
    // When the issue is gone, the boxes stay blank and loaded_ stays empty.
    if (!issue) {
        Prompt::warn(this, QStringLiteral("这期期刊已不在数据库中。"));
        return;
    }
    writeBoxes(boxes(), *issue);
    // What the boxes show now is what counts as unchanged (a date's form, a price's zeros).
    loaded_ = values();
}

void TQkEditFm::Button1Click()
{
    // The permission is checked again here, because 保存 can be clicked whatever way the window was
    // opened.
    if (!state_.qxqkxg) {
        Prompt::info(this, QStringLiteral("没有权限!"));
        return;
    }
    const ColumnValues after = values();
    const QString refusal = PeriodicalEdit::check(after);
    if (!refusal.isEmpty()) {
        Prompt::warn(this, refusal);
        return;
    }
    // Unchanged columns are skipped by comparing with loaded_; number_ locates the row even when
    // DBEdit1 now holds a new 编号.
    PeriodicalEdit(db_).save(number_, loaded_, after); // a refusal keeps the window open with the entries
    Prompt::info(this, PeriodicalEntry::savedText());
    // Emitted after the save, so a listener that refreshes reads the stored values.
    emit issueSaved();
    close();
}

void TQkEditFm::Button2Click()
{
    // Closes without writing; the issue keeps its stored values.
    close();
}

} // namespace shelvar
