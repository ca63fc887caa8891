/*
 * Builds the periodical entry dialog: two columns of captioned boxes, a summary memo, a 保存后清空数据
 * check box and the save and cancel buttons. The private boxes() list pairs each box with the
 * column it fills, and values(), InitialData() and Edit3KeyPress() all go through it, reading or
 * writing boxes by column name. Saving reads every box, asks PeriodicalEntry::check for a refusal
 * and then calls PeriodicalEntry::store. Each PeriodicalEntry is built on the spot from the
 * dialog's database, login state and clock. The constructor ends in FormShow, which clears the
 * boxes and fills the pick lists.
 */
#include "catalogue/QkAddUt.h"

#include "catalogue/Periodicals.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "widgets/FormHelpers.h"
#include "widgets/InputFilters.h"
#include "widgets/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar {

TQkAddFm::TQkAddFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent)
    : QDialog(parent), db_(db), state_(state), clock_(clock)
{
    setObjectName(QStringLiteral("TQkAddFm"));
    setWindowTitle(QStringLiteral("添加期刊---字体加重的项必须填写"));

    Edit1 = namedEdit("Edit1", this);
    Edit2 = namedEdit("Edit2", this);
    Edit3 = namedEdit("Edit3", this);
    // The barcode box stands out: it is the one scanned.
    Edit3->setStyleSheet(QStringLiteral("QLineEdit { background: #fff5c0; }"));
    ComboBox2 = namedCombo("ComboBox2", this);
    ComboBox1 = namedCombo("ComboBox1", this);
    ComboBox3 = namedCombo("ComboBox3", this);
    ComboBox4 = namedCombo("ComboBox4", this);
    ComboBox5 = namedCombo("ComboBox5", this);
    ComboBox6 = namedCombo("ComboBox6", this);
    Memo1 = namedMemo("Memo1", this, 60);
    Edit5 = namedEdit("Edit5", this);
    Edit6 = namedEdit("Edit6", this);
    Edit7 = namedEdit("Edit7", this);
    Edit8 = namedEdit("Edit8", this);
    Edit9 = namedEdit("Edit9", this);
    // The picker starts at the injected clock's date, not the system's, and InitialData never
    // resets it, so a run of saves with clearing keeps the last date chosen.
    DateTimePicker1 = new QDateEdit(clock_.today(), this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker1->setCalendarPopup(true);
    Edit10 = namedEdit("Edit10", this);
    // The filter only limits typing; PeriodicalEntry::check still refuses a 价格 that is not a
    // number on save.
    allowDecimalOnly(Edit10);
    Edit4 = namedEdit("Edit4", this);
    // 数量 takes digits only here, and check also refuses anything that is not a whole number.
    allowDigitsOnly(Edit4);
    Edit11 = namedEdit("Edit11", this);
    // The operator cannot type the initials; only the textChanged connection on the name box fills
    // this box.
    Edit11->setEnabled(false);

    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    // Bold captions mark the boxes the window title calls required.
    auto caption = [](QFormLayout* column, const QString& text, QWidget* box, bool bold = false) {
        column->addRow(captionOf(box, text, bold), box);
    };
    caption(left, QStringLiteral("编号"), Edit1, true);
    caption(left, QStringLiteral("名称"), Edit2, true);
    caption(left, QStringLiteral("条形码"), Edit3, true);
    // The caption reads 租金级别, but boxes() maps this box to the 物品级别 column, and its items come
    // from the 物品级别 table.
    caption(left, QStringLiteral("租金级别"), ComboBox2);
    caption(left, QStringLiteral("出版社"), ComboBox1);
    caption(left, QStringLiteral("存放位置"), ComboBox3);
    caption(left, QStringLiteral("分类"), ComboBox4);
    caption(left, QStringLiteral("二级分类"), ComboBox5);
    caption(left, QStringLiteral("状态"), ComboBox6);
    caption(right, QStringLiteral("ISSN"), Edit5);
    caption(right, QStringLiteral("国内统一刊号"), Edit6);
    caption(right, QStringLiteral("邮发代号"), Edit7);
    caption(right, QStringLiteral("第几期"), Edit8);
    caption(right, QStringLiteral("总第几期"), Edit9);
    caption(right, QStringLiteral("出版时间"), DateTimePicker1);
    caption(right, QStringLiteral("价格"), Edit10, true);
    caption(right, QStringLiteral("数量"), Edit4, true);
    caption(right, QStringLiteral("拼音"), Edit11);
    auto* summary = new QFormLayout;
    caption(summary, QStringLiteral("简介"), Memo1);

    CheckBox1 = new QCheckBox(QStringLiteral("保存后清空数据"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    Button1 = namedButton("Button1", QStringLiteral("保存"), this, &TQkAddFm::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("取消"), this, &TQkAddFm::Button2Click);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(summary);
    layout->addWidget(CheckBox1);
    layout->addLayout(buttonRow({Button1, Button2}));

    // The initials follow the name as it is typed; saving trims them.
    connect(Edit2, &QLineEdit::textChanged, this, [this](const QString& name) { Edit11->setText(pinyinUntrimmed(name)); });
    // Scanning a barcode usually ends in Enter, which copies an earlier issue's details into the
    // boxes.
    onSignal(Edit3, &QLineEdit::returnPressed, this, &TQkAddFm::Edit3KeyPress);

    // Called here so the boxes and lists are filled before the dialog is first shown.
    FormShow();
}

// Each box appears once, under the column it fills. A box added to the form needs only an entry
// here to be read on save, cleared and filled by copying.
QList<ColumnBox> TQkAddFm::boxes() const
{
    return {{"编号", Edit1},      {"名称", Edit2},      {"条形码", Edit3},     {"物品级别", ComboBox2},
            {"出版社", ComboBox1}, {"存放位置", ComboBox3}, {"分类", ComboBox4}, {"二级分类", ComboBox5},
            {"状态", ComboBox6},  {"简介", Memo1},      {"ISSN", Edit5},       {"国内统一刊号", Edit6},
            {"邮发代号", Edit7},  {"第几期", Edit8},    {"总第几期", Edit9},   {"出版时间", DateTimePicker1},
            {"价格", Edit10},     {"数量", Edit4},
            {"py", Edit11}}; // after the name, whose change rebuilds it
}

ColumnValues TQkAddFm::values() const
{
    return readBoxes(boxes());
}

void TQkAddFm::FormShow()
{
    InitialData();
    // Each entry names the combo, the table and the column its items are read from.
    fillPickLists(db_, {{ComboBox1, "出版社名", "出版社名"},
                        {ComboBox2, "物品级别", "名称"},
                        {ComboBox3, "存放位置", "存放位置名"},
                        {ComboBox4, "分类", "名称"},
                        {ComboBox5, "二级分类", "名称"}});
    // 状态 has the two fixed choices, not a table.
    fillPickList(ComboBox6, {QStringLiteral("正常"), QStringLiteral("不外借")});
}

void TQkAddFm::InitialData()
{
    // Focus returns to 编号 so the next issue can be typed at once.
    Edit1->setFocus();
    // 出版时间 is not among the cleared values: the picker keeps its date.
    writeBoxesPresent(boxes(), PeriodicalEntry::cleared());
}

void TQkAddFm::Edit3KeyPress()
{
    // copiedFrom trims the barcode and gives nothing when no issue carries it; the boxes then stay
    // as typed. Only the columns it returns are written, so 编号, 条形码, 状态, 数量 and any column that is
    // null in the earlier issue keep their current text.
    if (const auto copied = PeriodicalEntry(db_, state_, clock_).copiedFrom(Edit3->text()))
        writeBoxesPresent(boxes(), *copied);
}

// The steps run in this order: check, store, confirm, then clear if asked. A refusal from check or
// from the database returns before the confirmation and leaves every box as it was.
void TQkAddFm::Button1Click()
{
    const ColumnValues typed = values();
    const QString refusal = PeriodicalEntry::check(typed);
    if (!refusal.isEmpty()) {
        Prompt::warn(this, refusal);
        return;
    }
    try {
        PeriodicalEntry(db_, state_, clock_).store(typed);
    } catch (const DbError& e) {
        // A 编号 stored already, for one: the boxes stay for a correction.
        Prompt::error(this, e.message());
        return;
    }
    Prompt::info(this, PeriodicalEntry::savedText());
    // With the box unchecked, the values stay for the next issue; its 编号 still has to change, or
    // store refuses a duplicate.
    if (CheckBox1->isChecked())
        InitialData();
}

void TQkAddFm::Button2Click()
{
    // Nothing is stored by closing.
    close();
}

} // namespace shelvar
