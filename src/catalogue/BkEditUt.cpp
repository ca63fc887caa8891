/*
 * Edits one stored book, found by the number passed in, and writes the changes back through
 * BookEdit. The constructor builds the boxes and a grid; FormShow then fills the pick lists, loads
 * the book and keeps what the boxes show as loaded_. boxes() pairs each column name with its box,
 * and values and setValues read and write through that one list. Saving checks the permission and
 * BookEdit::check, then hands BookEdit both loaded_ and the new values. The stock count changes
 * only through the modal stock window, which updates both the box and loaded_.
 */
#include "catalogue/BkEditUt.h"

#include "catalogue/BookEntry.h"
#include "catalogue/FormBoxes.h"
#include "catalogue/StockModifyUt.h"
#include "config/LoginState.h"
#include "db/Db.h"
#include "widgets/FormHelpers.h"
#include "widgets/InputFilters.h"
#include "widgets/Prompt.h"
#include "widgets/WindowRegistry.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace shelvar {

TBkEditFm::TBkEditFm(Db& db, const LoginState& state, const Clock& clock, WindowRegistry& registry,
                     const QString& number, QWidget* parent)
    : QDialog(parent), db_(db), state_(state), clock_(clock), registry_(registry), number_(number)
{
    setObjectName(QStringLiteral("TBkEditFm"));
    setWindowTitle(QStringLiteral("图书编辑"));

    DBEdit1 = namedEdit("DBEdit1", this);
    DBEdit2 = namedEdit("DBEdit2", this);
    DBMemo1 = namedMemo("DBMemo1", this, 48);
    DBComboBox1 = namedCombo("DBComboBox1", this);
    DBComboBox2 = namedCombo("DBComboBox2", this);
    DBComboBox3 = namedCombo("DBComboBox3", this);
    DBComboBox4 = namedCombo("DBComboBox4", this);
    DBEdit3 = namedEdit("DBEdit3", this);
    DBEdit4 = namedEdit("DBEdit4", this);
    allowDecimalOnly(DBEdit4);
    DBEdit5 = namedEdit("DBEdit5", this);
    DBEdit6 = namedEdit("DBEdit6", this);
    DBEdit7 = namedEdit("DBEdit7", this);
    DBEdit8 = namedEdit("DBEdit8", this);
    DBEdit9 = namedEdit("DBEdit9", this);
    allowDecimalOnly(DBEdit9);
    DBComboBox5 = namedCombo("DBComboBox5", this);
    DBEdit10 = namedEdit("DBEdit10", this);
    // Read-only: the stock count changes only through Button3's stock window.
    DBEdit10->setReadOnly(true);
    DBComboBox6 = namedCombo("DBComboBox6", this);
    DBComboBox7 = namedCombo("DBComboBox7", this);
    DBComboBox8 = namedCombo("DBComboBox8", this);
    DBMemo2 = namedMemo("DBMemo2", this, 60);
    DBEdit11 = namedEdit("DBEdit11", this);
    DBEdit12 = namedEdit("DBEdit12", this);
    DBComboBox9 = namedCombo("DBComboBox9", this);
    DBEdit13 = namedEdit("DBEdit13", this);
    DBDateTimeEdit1 = enteredDateEditor("DBDateTimeEdit1", this);
    DBEdit14 = namedEdit("DBEdit14", this);
    DBComboBox10 = namedCombo("DBComboBox10", this);
    DBComboBox11 = namedCombo("DBComboBox11", this);
    DBEdit15 = namedEdit("DBEdit15", this);
    // Disabled; the title's textChanged handler fills it.
    DBEdit15->setEnabled(false);
    DBComboBox12 = namedCombo("DBComboBox12", this);
    DBEdit16 = namedEdit("DBEdit16", this);
    Button1 = namedButton("Button1", QStringLiteral("保存"), this, &TBkEditFm::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("取消"), this, &TBkEditFm::Button2Click);
    Button3 = namedButton("Button3", QStringLiteral("修改"), this, &TBkEditFm::Button3Click);
    Button4 = namedButton("Button4", QStringLiteral("Run"), this, &TBkEditFm::Button4Click);

    auto* grid = new QGridLayout;
    int cell = 0;
    // Each cell takes three grid columns (caption, box and an optional widget beside it), two
    // cells to a row, so c is 0 or 3. A plain box spans two columns. A box with a neighbour spans
    // one, with the neighbour after it. A wide box starts a new row and spans four. For example,
    // DBEdit1 sits at row 0 from column 0 and DBEdit2 at row 0 from column 3. DBMemo1 sits at row
    // 1 with its box over columns 1 to 4, and DBEdit10 lands at row 8 with Button3 in column 2.
    auto row = [&](const QString& caption, QWidget* box, QWidget* beside = nullptr, bool wide = false) {
        QLabel* label = captionOf(box, caption);
        if (wide && cell % 2)
            ++cell;
        const int r = cell / 2, c = (cell % 2) * 3;
        grid->addWidget(label, r, c);
        grid->addWidget(box, r, c + 1, 1, wide ? 4 : (beside ? 1 : 2));
        if (beside)
            grid->addWidget(beside, r, c + 2);
        cell += wide ? 2 : 1;
        return label;
    };
    row(QStringLiteral("图书编号"), DBEdit1);
    row(QStringLiteral("条形码"), DBEdit2);
    row(QStringLiteral("书名"), DBMemo1, nullptr, true);
    row(QStringLiteral("出版社"), DBComboBox1);
    row(QStringLiteral("分类"), DBComboBox2);
    row(QStringLiteral("二级分类"), DBComboBox3);
    row(QStringLiteral("存放位置"), DBComboBox4);
    row(QStringLiteral("页数"), DBEdit3);
    row(QStringLiteral("价格"), DBEdit4);
    row(QStringLiteral("作者"), DBEdit5);
    row(QStringLiteral("译者"), DBEdit6);
    row(QStringLiteral("分类号"), DBEdit7);
    row(QStringLiteral("索书号"), DBEdit8);
    row(QStringLiteral("种次号"), DBEdit9);
    row(QStringLiteral("币种"), DBComboBox5);
    row(QStringLiteral("数量(库存)"), DBEdit10, Button3);
    Label1 = row(state_.a1, DBComboBox6);
    Label2 = row(state_.a2, DBComboBox7);
    Label3 = row(state_.a3, DBComboBox8);
    row(QStringLiteral("简介"), DBMemo2, nullptr, true);
    row(QStringLiteral("版次"), DBEdit11);
    row(QStringLiteral("ISBN"), DBEdit12);
    row(QStringLiteral("附件"), DBComboBox9);
    row(QStringLiteral("出版时间"), DBEdit13);
    row(QStringLiteral("入库时间"), DBDateTimeEdit1);
    row(QStringLiteral("电子文档"), DBEdit14, Button4);
    row(QStringLiteral("物品级别"), DBComboBox10);
    row(QStringLiteral("状态"), DBComboBox11);
    row(QStringLiteral("拼音"), DBEdit15);
    row(QStringLiteral("来源"), DBComboBox12);
    Label29 = row(QStringLiteral("捐赠人"), DBEdit16);
    // The donor caption and box stay hidden until DBComboBox12Change sees a donation.
    Label29->setVisible(false);
    DBEdit16->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow({Button1, Button2}));

    connect(DBMemo1, &QPlainTextEdit::textChanged, this,
            [this] { DBEdit15->setText(BookEdit::pinyinUntrimmed(DBMemo1->toPlainText())); });
    onSignal(DBComboBox12, &QComboBox::currentTextChanged, this, &TBkEditFm::DBComboBox12Change);
    onClick(DBEdit14, [this] { runHandler(this, [this] { DBEdit14Click(); }); });
    // Only the barcode and class-number boxes are filtered, and only for Enter.
    DBEdit2->installEventFilter(this);
    DBEdit7->installEventFilter(this);

    // FormShow runs after the connections, so the loaded title passes through the pinyin handler
    // as it is written.
    FormShow();
}

// Enter in either filtered box runs its handler and is consumed, so focus stays in that box; every
// other event goes on to QDialog.
bool TBkEditFm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            runHandler(this, [&] {
                if (watched == DBEdit2)
                    DBEdit2KeyPress();
                else if (watched == DBEdit7)
                    DBEdit7KeyPress();
            });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TBkEditFm::FormShow()
{
    Label1->setText(state_.a1);
    Label2->setText(state_.a2);
    Label3->setText(state_.a3);
    fillPickLists(db_, {{DBComboBox2, "分类", "名称"},   {DBComboBox3, "二级分类", "名称"},   {DBComboBox1, "出版社名", "出版社名"},
                        {DBComboBox4, "存放位置", "存放位置名"}, {DBComboBox5, "币种", "币种"}, {DBComboBox9, "附件名", "附件名"},
                        {DBComboBox10, "物品级别", "名称"}, {DBComboBox6, "a1", "名称"},     {DBComboBox7, "a2", "名称"},
                        {DBComboBox8, "a3", "名称"}});
    fillPickList(DBComboBox11, {QStringLiteral("正常"), QStringLiteral("不外借")});
    fillPickList(DBComboBox12, {QStringLiteral("购买"), QStringLiteral("捐赠")});

    const auto book = BookEdit(db_).load(number_);
    // If the number no longer finds a book, only the warning appears: the boxes stay empty and
    // loaded_ is left as it was.
    if (!book) {
        Prompt::warn(this, QStringLiteral("这本图书已不在数据库中。"));
        return;
    }
    setValues(*book);
    // What the boxes show now is what counts as unchanged (a date's form, a price's zeros).
    loaded_ = values();
    // The stock count is kept under 数量, the same key Button3's handler updates after a stock
    // change.
    loaded_[QStringLiteral("数量")] = DBEdit10->text();
}

// Each column name is paired with the box that shows it; values() and setValues() both work from
// this one list.
QList<ColumnBox> TBkEditFm::boxes() const
{
    return {{"编号", DBEdit1},       {"条形码", DBEdit2},     {"名称", DBMemo1},        {"出版社", DBComboBox1},
            {"分类", DBComboBox2},   {"二级分类", DBComboBox3}, {"存放位置", DBComboBox4}, {"页数", DBEdit3},
            {"价格", DBEdit4},       {"作者", DBEdit5},       {"译者", DBEdit6},        {"分类号", DBEdit7},
            {"索书号", DBEdit8},     {"zch", DBEdit9},        {"币种", DBComboBox5},    {"数量", DBEdit10},
            {"a1", DBComboBox6},     {"a2", DBComboBox7},     {"a3", DBComboBox8},      {"简介", DBMemo2},
            {"版次", DBEdit11},      {"isbn", DBEdit12},      {"附件", DBComboBox9},    {"出版时间", DBEdit13},
            {"入库时间", DBDateTimeEdit1}, {"绝对地址", DBEdit14}, {"物品级别", DBComboBox10}, {"状态", DBComboBox11},
            {"来源", DBComboBox12},  {"捐赠人", DBEdit16},
            {"py", DBEdit15}}; // after the title, whose change rebuilds it
}

BookValues TBkEditFm::values() const
{
    return readBoxes(boxes());
}

void TBkEditFm::setValues(const BookValues& v)
{
    writeBoxes(boxes(), v);
}

void TBkEditFm::DBEdit2KeyPress()
{
    // A publisher found for the barcode fills the ISBN and publisher boxes; otherwise nothing
    // changes.
    if (const auto p = BookEntry(db_, state_, clock_).publisherOf(DBEdit2->text())) {
        DBEdit12->setText(p->isbn);
        DBComboBox1->setEditText(p->name);
    }
}

void TBkEditFm::DBEdit7KeyPress()
{
    // Typed as it is: the book itself is among those of its class.
    if (DBEdit7->text().isEmpty())
        return;
    // A class number with no next call number leaves both boxes as they were; otherwise zch goes
    // in as a decimal number.
    if (const auto next = BookEntry(db_, state_, clock_).nextCallNumber(DBEdit7->text())) {
        DBEdit8->setText(next->callNumber);
        DBEdit9->setText(QString::number(next->zch));
    }
}

void TBkEditFm::DBComboBox12Change()
{
    // Compared exactly, without trimming. Leaving donation clears the donor, so the save carries
    // no donor.
    const bool donated = DBComboBox12->currentText() == QStringLiteral("捐赠");
    Label29->setVisible(donated);
    DBEdit16->setVisible(donated);
    if (!donated)
        DBEdit16->clear();
}

void TBkEditFm::DBEdit14Click()
{
    if (const auto path = Prompt::openFile(this, QStringLiteral("电子文档"), QStringLiteral("所有文件 (*)")))
        DBEdit14->setText(*path);
}

void TBkEditFm::Button4Click()
{
    const QString path = DBEdit14->text().trimmed();
    // Warns when the path is empty, when the file is missing, or when the system cannot open it;
    // openUrl is tried only for an existing file.
    if (path.isEmpty() || !QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        Prompt::warn(this, QStringLiteral("无法打开电子文档: ") + path);
}

void TBkEditFm::Button1Click()
{
    // Without the qxbkxg permission nothing is read, checked or saved.
    if (!state_.qxbkxg) {
        Prompt::info(this, QStringLiteral("没有权限!"));
        return;
    }
    // An empty level is filled with 普通 in the box itself, so values() and the form agree.
    if (DBComboBox10->currentText().isEmpty())
        DBComboBox10->setEditText(QStringLiteral("普通"));
    const BookValues after = values();
    // BookEdit::check returns an empty string for acceptable values and the refusal text
    // otherwise; nothing is saved after a refusal.
    const QString refusal = BookEdit::check(after);
    if (!refusal.isEmpty()) {
        Prompt::warn(this, refusal);
        return;
    }
    BookEdit(db_).save(number_, loaded_, after); // a refusal keeps the window open with the entries
    // After the save call returns, bookSaved is emitted and the window closes.
    emit bookSaved();
    close();
}

void TBkEditFm::Button2Click()
{
    close();
}

void TBkEditFm::Button3Click()
{
    // Needs the qxModifyStock permission. The stock window opens modal through the registry and
    // starts from the count shown in the box.
    if (!state_.qxModifyStock) {
        Prompt::info(this, QStringLiteral("没有权限!"));
        return;
    }
    registry_.open<TStockModifyFm>(WindowRegistry::Mode::Modal, [this] {
        auto* w = new TStockModifyFm(db_, state_, clock_, number_, DBEdit10->text(), this);
        // A stored count goes into the box and into loaded_ alike, so the two agree before any
        // later save, and stockChanged tells other windows.
        connect(w, &TStockModifyFm::stockStored, this, [this](const QString& quantity) {
            DBEdit10->setText(quantity);
            loaded_[QStringLiteral("数量")] = quantity;
            emit stockChanged();
        });
        return w;
    });
}

} // namespace shelvar
