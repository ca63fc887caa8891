/*
 * Builds the returning dialog and drives it. The operator types an item number, a barcode or a
 * reader number, or a card number that is turned into a reader number. ReturnDesk builds the
 * open-loan search, its rows fill the grid, and the current row fills the read-only panel with
 * figures computed by the desk. The last search is kept in search_ so it can be run again after a
 * return, or when a loan has gone, to show what is still open; CleanData drops it. The rent and
 * fine boxes appear only when the login state enables them, and F5 signals for the borrowing
 * window.
 */
#include "circulation/BkReturnUt.h"

#include "config/LoginState.h"
#include "db/Db.h"
#include "widgets/DataGrid.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace shelvar {

namespace {

// A box with its caption in front, the caption naming it for screen readers.
QLabel* captioned(QFormLayout* form, const QString& caption, QWidget* box)
{
    // The label is returned so callers can group it with its box, as rentWidgets_ and fineWidgets_
    // do so that both hide together.
    auto* label = new QLabel(caption);
    label->setBuddy(box);
    box->setAccessibleName(caption);
    form->addRow(label, box);
    return label;
}

// For figures the operator reads but cannot edit. Edit4 and Edit5 are built with namedEdit instead
// because their text is sent with the return.
QLineEdit* shownOnly(const char* name, QWidget* parent)
{
    QLineEdit* e = namedEdit(name, parent);
    e->setReadOnly(true);
    return e;
}

// The order matters: showCurrent selects a loan's condition by its index here, and unknown text
// falls back to index 0, 完好.
const QStringList kConditions{QStringLiteral("完好"), QStringLiteral("破损"), QStringLiteral("丢失")};

} // namespace

// desk_ is built from the same database, state and clock, and it serves every search, figure and
// return of this dialog.
TBkReturnFm::TBkReturnFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent)
    : QDialog(parent), db_(db), state_(state), desk_(db, state, clock)
{
    setObjectName(QStringLiteral("TBkReturnFm"));
    setWindowTitle(QStringLiteral("归还操作"));

    auto* searchBox = new QGroupBox(this);
    auto* searchLayout = new QHBoxLayout(searchBox);
    // Each search box gets a label as its buddy and the caption as its accessible name.
    auto addSearchBox = [&](const char* name, const QString& caption) {
        QLineEdit* e = namedEdit(name, searchBox);
        auto* label = new QLabel(caption, searchBox);
        label->setBuddy(e);
        e->setAccessibleName(caption);
        searchLayout->addWidget(label);
        searchLayout->addWidget(e);
        return e;
    };
    Edit1 = addSearchBox("Edit1", QStringLiteral("图书编号"));
    Edit2 = addSearchBox("Edit2", QStringLiteral("条形码"));
    Edit3 = addSearchBox("Edit3", QStringLiteral("读者编号"));
    Button4 = namedButton("Button4", QStringLiteral("搜索"), this, &TBkReturnFm::Button4Click);
    searchLayout->addWidget(Button4);
    Edit8 = addSearchBox("Edit8", QStringLiteral("读者卡号"));
    // Enter in any of the three boxes runs the search, and a click selects the whole text so a new
    // scan replaces the old one. Edit8 is left out because its Enter must look up the card first.
    for (QLineEdit* box : {Edit1, Edit2, Edit3}) {
        onSignal(box, &QLineEdit::returnPressed, this, &TBkReturnFm::Button4Click);
        onClick(box, [box] { box->selectAll(); });
    }
    onSignal(Edit8, &QLineEdit::returnPressed, this, &TBkReturnFm::Edit8KeyPress);

    grid = new DataGrid(db, this);
    QList<GridColumn> columns;
    // Every field of the open-loan query becomes a column; fields at index
    // ReturnDesk::kShownColumns and beyond get the third GridColumn flag set.
    const QStringList fields = ReturnDesk::openLoanColumns();
    for (int i = 0; i < fields.size(); ++i)
        columns << GridColumn{fields[i], fields[i], i >= ReturnDesk::kShownColumns};
    grid->setColumns(columns);
    // Button1Click reads this id from the current record to name the loan it gives back.
    grid->setKeyField(QStringLiteral("id"));
    // Moving through the grid refreshes the panel for the new row.
    onSignal(grid, &DataGrid::currentRowChanged, this, &TBkReturnFm::showCurrent);
    countLabel = new QLabel(QStringLiteral("0"), this);
    countLabel->setObjectName(QStringLiteral("countLabel"));
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("当前数量:"), this));
    countRow->addWidget(countLabel);
    countRow->addStretch();

    GroupBox1 = new QGroupBox(QStringLiteral("当前记录"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    DBEdit1 = shownOnly("DBEdit1", GroupBox1);
    DBEdit2 = shownOnly("DBEdit2", GroupBox1);
    DBEdit3 = shownOnly("DBEdit3", GroupBox1);
    DBEdit4 = shownOnly("DBEdit4", GroupBox1);
    DBEdit5 = shownOnly("DBEdit5", GroupBox1);
    DBEdit6 = shownOnly("DBEdit6", GroupBox1);
    captioned(left, QStringLiteral("读者编号"), DBEdit1);
    captioned(left, QStringLiteral("读者姓名"), DBEdit2);
    captioned(left, QStringLiteral("图书编号"), DBEdit3);
    captioned(left, QStringLiteral("名称"), DBEdit4);
    captioned(left, QStringLiteral("借阅日期"), DBEdit5);
    captioned(left, QStringLiteral("存放位置"), DBEdit6);
    Edit4 = namedEdit("Edit4", GroupBox1);
    Edit5 = namedEdit("Edit5", GroupBox1);
    Edit6 = shownOnly("Edit6", GroupBox1);
    Edit7 = shownOnly("Edit7", GroupBox1);
    captioned(right, QStringLiteral("实际租期"), Edit4);
    // The label is stored with its box so the pair can be shown or hidden together when the dialog
    // opens.
    rentWidgets_ = {captioned(right, QStringLiteral("实际租金"), Edit5), Edit5};
    fineWidgets_ = {captioned(right, QStringLiteral("超期天数"), Edit6), Edit6,
                    captioned(right, QStringLiteral("超期罚金"), Edit7), Edit7};
    auto* panelLayout = new QHBoxLayout(GroupBox1);
    panelLayout->addLayout(left);
    panelLayout->addLayout(right);

    CheckBox1 = new QCheckBox(QStringLiteral("破损/丢失/赔偿"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    GroupBox2 = new QGroupBox(this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* damage = new QFormLayout(GroupBox2);
    DBComboBox1 = new QComboBox(GroupBox2);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBEdit7 = namedEdit("DBEdit7", GroupBox2);
    DBMemo1 = new QPlainTextEdit(GroupBox2);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    captioned(damage, QStringLiteral("物品状况"), DBComboBox1);
    captioned(damage, QStringLiteral("赔偿金额"), DBEdit7);
    captioned(damage, QStringLiteral("归还备注"), DBMemo1);
    // The check box only shows or hides the panel. Button1Click reads the condition, compensation
    // and remark whether the panel is visible or not.
    connect(CheckBox1, &QCheckBox::toggled, GroupBox2, &QWidget::setVisible);

    Button1 = namedButton("Button1", QStringLiteral("归还"), this, &TBkReturnFm::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("取消"), this, &TBkReturnFm::CleanData);
    Button3 = namedButton("Button3", QStringLiteral("退出"), this);
    // Closing goes through closeEvent, which emits closed.
    onSignal(Button3, &QPushButton::clicked, this, &QDialog::close);

    // The hidden menu item: only its shortcut reaches the operator.
    N1 = new QAction(QStringLiteral("借阅"), this);
    N1->setObjectName(QStringLiteral("N1"));
    N1->setShortcut(Qt::Key_F5);
    // With a window context and the action added to the dialog, F5 works while this window is
    // active even though the action sits in no menu.
    N1->setShortcutContext(Qt::WindowShortcut);
    addAction(N1);
    connect(N1, &QAction::triggered, this, &TBkReturnFm::borrowRequested);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(searchBox);
    layout->addWidget(grid, 1);
    layout->addLayout(countRow);
    layout->addWidget(GroupBox1);
    layout->addWidget(CheckBox1);
    layout->addWidget(GroupBox2);
    layout->addLayout(buttonRow({Button1, Button2, Button3}));
    resize(900, 680);

    // Opening.
    for (QWidget* w : rentWidgets_)
        w->setVisible(state_.启用租金功能);
    for (QWidget* w : fineWidgets_)
        w->setVisible(state_.启用超期罚金);
    // Besides clearing, this fills the condition list so 完好 is current.
    CleanData();
    // The focus setting is read once; InitialFocus uses it on every show and after each return.
    focus_ = desk_.focusField();
    // Unchecking a box that is already unchecked emits no toggled signal, so the panel is also
    // hidden directly.
    CheckBox1->setChecked(false);
    GroupBox2->setVisible(false);
}

QLineEdit* TBkReturnFm::initialFocusBox() const
{
    // ReturnFocus::None yields nullptr, so InitialFocus leaves the focus where it is.
    switch (focus_) {
    case ReturnFocus::ItemNo: return Edit1;
    case ReturnFocus::Barcode: return Edit2;
    case ReturnFocus::ReaderNo: return Edit3;
    case ReturnFocus::None: break;
    }
    return nullptr;
}

void TBkReturnFm::InitialFocus()
{
    if (QLineEdit* box = initialFocusBox())
        box->setFocus();
}

void TBkReturnFm::showEvent(QShowEvent* event)
{
    // The base class shows the dialog first; only then is the focus moved to the configured box.
    QDialog::showEvent(event);
    InitialFocus();
}

void TBkReturnFm::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // A close that a handler ignored leaves the dialog open and emits nothing.
    if (event->isAccepted())
        emit closed();
}

void TBkReturnFm::CleanData()
{
    for (QLineEdit* box : {Edit1, Edit2, Edit3, Edit8})
        box->clear();
    // With no search held, Button1Click does nothing and the count reads 0.
    search_.reset();
    grid->clear();
    clearPanel();
    showCount();
}

void TBkReturnFm::clearPanel()
{
    // The editable return fields are cleared too, so values typed for one loan are never sent with
    // another.
    for (QLineEdit* box : {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6, Edit4, Edit5, Edit6, Edit7, DBEdit7})
        box->clear();
    DBMemo1->clear();
    DBComboBox1->clear();
    DBComboBox1->addItems(kConditions);
}

void TBkReturnFm::showCount()
{
    // Shows 0 whenever no search is held, whatever the grid still reports.
    countLabel->setText(QString::number(search_ ? grid->rowCount() : 0));
}

void TBkReturnFm::Button4Click()
{
    // The result is empty when the three boxes give no usable criterion; ReturnDesk decides which
    // combinations count.
    const auto search = ReturnDesk::openLoans(Edit1->text(), Edit2->text(), Edit3->text());
    if (!search) {
        Prompt::info(this, ReturnDesk::noCriteriaMessage());
        return;
    }
    // Kept for the reruns after a return. Only a search started here announces a fine.
    search_ = search;
    runSearch(true);
}

void TBkReturnFm::runSearch(bool announceFine)
{
    {
        // The first loan is shown once, below, not for every step of the grid.
        const QSignalBlocker quiet(grid);
        grid->setQuery(search_->sql, search_->params);
        grid->setCurrentRow(0);
    }
    showCount();
    // An empty result must clear the panel, or the last returned loan would stay on show.
    if (grid->rowCount() == 0) {
        clearPanel();
        return;
    }
    showCurrent();
    if (!announceFine)
        return;
    // The fine notice comes from the figures of the first row, and only for a new search, so
    // reruns after a return do not repeat it.
    if (const auto notice = desk_.fineNotice(desk_.figures(grid->currentRecord())))
        Prompt::info(this, *notice);
}

void TBkReturnFm::showCurrent()
{
    const QSqlRecord loan = grid->currentRecord();
    // An empty record means no row is current.
    if (loan.isEmpty()) {
        clearPanel();
        return;
    }
    const auto text = [&](const char* field) { return loan.value(QString::fromUtf8(field)).toString(); };
    DBEdit1->setText(text("读者编号"));
    DBEdit2->setText(text("读者姓名"));
    DBEdit3->setText(text("编号"));
    DBEdit4->setText(text("名称"));
    const QDateTime lent = Db::toDateTime(loan.value(QStringLiteral("借阅日期")));
    // A date that cannot be read shows an empty box. Otherwise only the day is shown, so a loan
    // made mid-afternoon shows just its date.
    DBEdit5->setText(lent.isValid() ? lent.date().toString(QStringLiteral("yyyy-MM-dd")) : QString());
    DBEdit6->setText(desk_.shelfOf(loan));
    // The desk derives days kept, rent due, overdue days and fine from the loan row.
    const LoanFigures f = desk_.figures(loan);
    Edit4->setText(QString::number(f.daysKept));
    Edit5->setText(f.rentDue.toString());
    Edit6->setText(QString::number(f.overdueDays));
    Edit7->setText(f.fine.toString());
    // The damage panel holds what the loan row holds ("完好" from lending).
    DBComboBox1->clear();
    DBComboBox1->addItems(kConditions);
    const QString condition = text("物品状况");
    // indexOf gives -1 for a condition not in the list, such as an empty one, and the clamp turns
    // that into index 0, 完好.
    DBComboBox1->setCurrentIndex(std::max<qsizetype>(0, kConditions.indexOf(condition)));
    const QVariant compensation = loan.value(QStringLiteral("赔偿金额"));
    // A null compensation shows as an empty box, not as zero.
    DBEdit7->setText(compensation.isNull() ? QString() : Money::fromVariant(compensation).toString());
    DBMemo1->setPlainText(text("归还备注"));
}

void TBkReturnFm::Edit8KeyPress()
{
    // Enter in an empty card box is ignored.
    if (Edit8->text().isEmpty())
        return;
    const auto reader = desk_.readerOfCard(Edit8->text());
    if (!reader) {
        Prompt::info(this, ReturnDesk::unknownCardMessage());
        return;
    }
    // The reader number replaces whatever was in Edit3. The search still reads Edit1 and Edit2, so
    // text left in those boxes narrows it.
    Edit3->setText(*reader);
    Edit8->clear();
    Button4Click();
}

void TBkReturnFm::Button1Click()
{
    // Does nothing until a search has run.
    if (!search_)
        return;
    const QSqlRecord loan = grid->currentRecord();
    // With no current row only the count is refreshed.
    if (grid->rowCount() == 0 || loan.isEmpty()) {
        showCount();
        return;
    }
    // The texts go to the desk as typed; turning them into days and money is left to giveBack.
    ReturnDesk::Entry entry;
    entry.daysKept = Edit4->text();
    entry.rent = Edit5->text();
    entry.condition = DBComboBox1->currentText();
    entry.compensation = DBEdit7->text();
    entry.remark = DBMemo1->toPlainText();
    const auto out = desk_.giveBack(loan.value(QStringLiteral("id")).toLongLong(), entry);
    // On failure the warning is shown. If the loan is gone, the search reruns without a fine
    // notice so the grid drops it.
    if (!out.returned) {
        Prompt::warn(this, out.message);
        if (out.loanGone)
            runSearch(false); // show what is still open
        return;
    }
    Prompt::info(this, out.message);
    // Extra notes are shown together in one warning, one per line.
    if (!out.notes.isEmpty())
        Prompt::warn(this, out.notes.join(QLatin1Char('\n')));
    // The returned loan drops out of the open loans, the first remaining one is shown, and the
    // focus goes back to the configured box for the next scan.
    runSearch(false);
    InitialFocus();
}

} // namespace shelvar
