/*
 * Holds the pickers the lending window opens. The reader and item pickers first list the first 200
 * rows and list again when Enter is pressed in either search box, with LendingDesk building each
 * query; choosing a row closes the picker, then emits chosen. The barcode dialog lists the rows of
 * one table whose number or barcode equals the typed value, and emits picked from closeEvent at
 * most once, so every way of closing picks the current row. The last dialog lists one reader's
 * unreturned loans.
 */
#include "circulation/BorrowPickers.h"

#include "circulation/LendingDesk.h"
#include "db/Db.h"
#include "widgets/DataGrid.h"
#include "widgets/FormHelpers.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace shelvar {

namespace {

// The two search boxes of a picker, each the buddy of its label.
QFormLayout* searchBoxes(QLineEdit* byName, const QString& nameLabel, QLineEdit* byNumber, const QString& numberLabel)
{
    auto* form = new QFormLayout;
    // The two boxes are laid out in order: the name box first, then the number box.
    for (auto [box, label] : {std::pair{byName, nameLabel}, std::pair{byNumber, numberLabel}}) {
        auto* caption = new QLabel(label);
        caption->setBuddy(box);
        // The accessible name drops the mnemonic marker and the colon, so 姓名或者首拼(&N): becomes
        // 姓名或者首拼.
        box->setAccessibleName(QString(label).remove(QStringLiteral("(&N)")).remove(QStringLiteral("(&B)")).remove(u':'));
        form->addRow(caption, box);
    }
    return form;
}

// Each listing replaces the grid's rows with the result of the new query.
void list(DataGrid* grid, const LendingDesk::Listing& listing)
{
    grid->setQuery(listing.sql, listing.params);
}

} // namespace

TBorrowOptRdFm::TBorrowOptRdFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent)
    : QDialog(parent), db_(db), state_(state), clock_(clock)
{
    setObjectName(QStringLiteral("TBorrowOptRdFm"));
    setWindowTitle(QStringLiteral("选择"));
    Edit1 = namedEdit("Edit1", this);
    Edit2 = namedEdit("Edit2", this);
    grid = new DataGrid(db, this);
    grid->setObjectName(QStringLiteral("cxGrid1"));
    grid->setColumns({{"读者编号", "读者编号"}, {"读者姓名", "读者姓名"}, {"性别", "性别"}, {"单位部门", "单位部门"},
                      {"联系电话", "联系电话"}, {"类别", "类别"}, {"住址", "住址"}, {"有效证件", "有效证件"},
                      {"证件号码", "证件号码"}, {"累计借阅次数", "累计借阅次数", false, GridFormat::Integer},
                      {"未还数量", "未还数量", false, GridFormat::Integer}, {"登记日期", "登记日期"},
                      {"有效期", "有效期"}, {"状态", "状态"}, {"备注", "备注"}, {"密码", "密码"},
                      {"卡内金额", "卡内金额", false, GridFormat::Money}, {"登记人", "登记人"}});
    // Button1Click reads the chosen reader's number from this column.
    grid->setKeyField(QStringLiteral("读者编号"));
    Button1 = namedButton("Button1", QStringLiteral("选择(&S)"), this, &TBorrowOptRdFm::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("返回(&R)"), this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchBoxes(Edit1, QStringLiteral("姓名或者首拼(&N):"), Edit2, QStringLiteral("读者编号(&B):")));
    layout->addWidget(grid, 1);
    layout->addLayout(buttonRow({Button1, Button2}));
    onSignal(Edit1, &QLineEdit::returnPressed, this, &TBorrowOptRdFm::Edit1KeyPress);
    onSignal(Edit2, &QLineEdit::returnPressed, this, &TBorrowOptRdFm::Edit2KeyPress);
    onSignal(grid, &DataGrid::rowDoubleClicked, this, &TBorrowOptRdFm::Button1Click);
    resize(900, 520);
    // A LendingDesk is built from the stored references for each listing, here and on each Enter.
    list(grid, LendingDesk(db_, state_, clock_).readerPicker(LendingDesk::PickBy::First200));
}

void TBorrowOptRdFm::Edit1KeyPress()
{
    list(grid, LendingDesk(db_, state_, clock_).readerPicker(LendingDesk::PickBy::NameOrPy, Edit1->text()));
}

void TBorrowOptRdFm::Edit2KeyPress()
{
    list(grid, LendingDesk(db_, state_, clock_).readerPicker(LendingDesk::PickBy::Number, Edit2->text()));
}

void TBorrowOptRdFm::Button1Click()
{
    // With no current row nothing happens and the picker stays open.
    if (grid->currentRow() < 0)
        return;
    // The number is read before the picker closes, and chosen is emitted only after it is closed.
    const QString number = grid->value(QStringLiteral("读者编号")).toString();
    close();
    emit chosen(number);
}

TBorrowOptBkFm::TBorrowOptBkFm(Db& db, const LoginState& state, const Clock& clock, const QString& kind,
                               const QString& column, QWidget* parent)
    : QDialog(parent), db_(db), state_(state), clock_(clock), kind_(kind), column_(column)
{
    setObjectName(QStringLiteral("TBorrowOptBkFm"));
    setWindowTitle(QStringLiteral("选择"));
    Edit1 = namedEdit("Edit1", this);
    Edit2 = namedEdit("Edit2", this);
    grid = new DataGrid(db, this);
    grid->setObjectName(QStringLiteral("cxGrid1"));
    grid->setColumns({{"编号", "编号"}, {"名称", "名称"}, {"分类", "分类"}, {"条形码", "条形码"},
                      {"存放位置", "存放位置"}, {"出版社", "出版社"}});
    grid->setKeyField(QStringLiteral("编号"));
    Button1 = namedButton("Button1", QStringLiteral("选择(&S)"), this, &TBorrowOptBkFm::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("返回(&R)"), this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchBoxes(Edit1, QStringLiteral("名称或者首拼(&N):"), Edit2, QStringLiteral("编号(&B):")));
    layout->addWidget(grid, 1);
    layout->addLayout(buttonRow({Button1, Button2}));
    onSignal(Edit1, &QLineEdit::returnPressed, this, &TBorrowOptBkFm::Edit1KeyPress);
    onSignal(Edit2, &QLineEdit::returnPressed, this, &TBorrowOptBkFm::Edit2KeyPress);
    onSignal(grid, &DataGrid::rowDoubleClicked, this, &TBorrowOptBkFm::Button1Click);
    resize(800, 520);
    list(grid, LendingDesk(db_, state_, clock_).itemPicker(kind_, LendingDesk::PickBy::First200));
}

void TBorrowOptBkFm::Edit1KeyPress()
{
    list(grid, LendingDesk(db_, state_, clock_).itemPicker(kind_, LendingDesk::PickBy::NameOrPy, Edit1->text()));
}

void TBorrowOptBkFm::Edit2KeyPress()
{
    list(grid, LendingDesk(db_, state_, clock_).itemPicker(kind_, LendingDesk::PickBy::Number, Edit2->text()));
}

void TBorrowOptBkFm::Button1Click()
{
    if (grid->currentRow() < 0)
        return;
    // In barcode mode the item's barcode is returned; any other column_ falls back to the item
    // number.
    const QString value = grid->value(column_ == LendingDesk::kByBarcode ? LendingDesk::kByBarcode : LendingDesk::kByNumber)
                              .toString();
    close();
    emit chosen(value);
}

TBorrowOptBarCodeFm::TBorrowOptBarCodeFm(Db& db, const QString& kind, const QString& column, const QString& typed,
                                         QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TBorrowOptBarCodeFm"));
    setWindowTitle(QStringLiteral("选择"));
    grid = new DataGrid(db, this);
    grid->setObjectName(QStringLiteral("cxGrid1"));
    grid->setColumns({{"编号", "编号"}, {"名称", "名称"}, {"分类", "分类"}, {"条形码", "条形码"},
                      {"存放位置", "存放位置"}, {"出版社", "出版社"}});
    grid->setKeyField(QStringLiteral("编号"));
    // The button only closes the dialog; closeEvent makes the choice.
    Button1 = namedButton("Button1", QStringLiteral("选择(&S)"), this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addLayout(buttonRow({Button1}));
    // A click on a row chooses it.
    onSignal(grid->view(), &QTableView::clicked, this, &QDialog::close);
    resize(700, 300);
    // The same rows the lookup found: kind and column are the lending window's checked names.
    const QString table = kind == LendingDesk::kKindPeriodicals ? LendingDesk::kKindPeriodicals : LendingDesk::kKindBooks;
    const QString by = column == LendingDesk::kByBarcode ? LendingDesk::kByBarcode : LendingDesk::kByNumber;
    grid->setQuery(QStringLiteral("select 编号, 名称, 分类, 条形码, 存放位置, 出版社 from %1 where %2 = ?").arg(table, by),
                   {typed});
    // Making the first row current means closing without a click picks the first copy.
    if (grid->rowCount() > 0)
        grid->setCurrentRow(0);
}

void TBorrowOptBarCodeFm::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // emitted_ keeps a second close from emitting again; with no current row nothing is picked.
    if (emitted_ || grid->currentRow() < 0)
        return;
    emitted_ = true;
    const QString number = grid->value(QStringLiteral("编号")).toString();
    runHandler(this, [&] { emit picked(number); });
}

TBorrowRdJieYueJiLuFm::TBorrowRdJieYueJiLuFm(Db& db, const QString& readerNo, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TBorrowRdJieYueJiLuFm"));
    setWindowTitle(QStringLiteral("读者未还信息显示"));
    grid = new DataGrid(db, this);
    grid->setObjectName(QStringLiteral("cxGrid1"));
    grid->setColumns({{"id", "id", true}, {"读者编号", "读者编号"}, {"读者姓名", "读者姓名"}, {"名称", "名称"},
                      {"编号", "编号"}, {"条形码", "条形码"}, {"附件", "附件"}, {"借阅日期", "借阅日期"},
                      {"应还日期", "应还日期"}, {"价格", "价格", false, GridFormat::Money}});
    grid->setKeyField(QStringLiteral("id"));
    Button1 = namedButton("Button1", QStringLiteral("ok"), this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addLayout(buttonRow({Button1}));
    resize(800, 360);
    // The reader number and 否 are bound to the two parameters of the open-loan query.
    grid->setQuery(LendingDesk::openLoansSql(), {readerNo, QStringLiteral("否")});
}

} // namespace shelvar
