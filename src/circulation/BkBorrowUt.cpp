/*
 * A lending desk window. The operator loads a reader by number, then looks up books or periodicals
 * by 编号 or 条形码. Each admitted copy joins pending_, and 借出 lends that whole list to the loaded
 * reader in one call. reader_, pending_ and copies_ hold the shared state. Every lookup, admission
 * and loan goes through desk(), and the window displays what comes back. Picker windows opened
 * through the registry feed their choice into RdSearch, bksearch or pickedCopy. After lending, a
 * receipt may be printed, and CleanData always empties the window.
 */
#include "circulation/BkBorrowUt.h"

#include "circulation/BorrowPickers.h"
#include "circulation/ReceiptPrinter.h"
#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

namespace shelvar {

namespace {

// Read-only boxes in rows of four label/box pairs, keyed by column.
QGroupBox* fieldPanel(const QString& caption, const QStringList& columns, QHash<QString, QLineEdit*>& fields,
                      QWidget* parent)
{
    // Columns fill four to a row: column i goes to row i/4, with its label in grid column (i%4)*2
    // and its box just right of it. For example, the reader panel's tenth column, 借阅数量限制 (i = 9),
    // lands in row 2 with its label in column 2 and its box in column 3. A repeated column would
    // replace the earlier map entry.
    auto* box = new QGroupBox(caption, parent);
    auto* grid = new QGridLayout(box);
    int i = 0;
    for (const QString& column : columns) {
        auto* label = new QLabel(column, box);
        auto* edit = new QLineEdit(box);
        edit->setObjectName(column);
        edit->setReadOnly(true);
        edit->setAccessibleName(column);
        label->setBuddy(edit);
        grid->addWidget(label, i / 4, (i % 4) * 2);
        grid->addWidget(edit, i / 4, (i % 4) * 2 + 1);
        fields.insert(column, edit);
        ++i;
    }
    return box;
}

// Hides or shows a box together with every label, among its parent's QLabel children, whose buddy
// it is.
void showField(QLineEdit* edit, bool shown)
{
    edit->setVisible(shown);
    if (auto* grid = edit->parentWidget())
        for (QLabel* label : grid->findChildren<QLabel*>())
            if (label->buddy() == edit)
                label->setVisible(shown);
}

// A NULL value shows as empty text. 价格 and 卡内金额 are formatted through Money, 有效期 shows as a date
// only, and any other column shows as plain text.
QString shownValue(const QSqlRecord& row, const QString& column)
{
    const QVariant v = row.value(column);
    if (v.isNull())
        return {};
    if (column == QStringLiteral("价格") || column == QStringLiteral("卡内金额"))
        return Money::fromVariant(v).toString();
    if (column == QStringLiteral("有效期"))
        return Db::toDate(v).toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

// The reader columns are read from the reader's row. The three category columns are not:
// showReader fills them from the texts the found reader carries.
const QStringList kReaderColumns{QStringLiteral("读者编号"), QStringLiteral("读者姓名"), QStringLiteral("性别"),
                                 QStringLiteral("类别"), QStringLiteral("状态"), QStringLiteral("未还数量"),
                                 QStringLiteral("累计借阅次数"), QStringLiteral("卡内金额"), QStringLiteral("有效期")};
const QStringList kCategoryColumns{QStringLiteral("借阅数量限制"), QStringLiteral("借阅天数"), QStringLiteral("租金")};
// The item panel also gets a 租金 box that is not a row column. showItem always clears it, and
// admitRow fills it with the admitted item's rent.
const QStringList kItemColumns{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("条形码"),
                               QStringLiteral("分类"), QStringLiteral("数量"), QStringLiteral("存放位置"),
                               QStringLiteral("出版社"), QStringLiteral("价格"), QStringLiteral("物品级别")};

} // namespace

TBkBorrowFm::TBkBorrowFm(Db& db, const LoginState& state, const Clock& clock, WindowRegistry& registry,
                         QWidget* parent)
    : QWidget(parent), db_(db), state_(state), clock_(clock), registry_(registry)
{
    setObjectName(QStringLiteral("TBkBorrowFm"));
    setWindowTitle(QStringLiteral("借阅- 首先查询确定读者身份,然后确定预借的图书信息.被借物信息出现在下面列表后点击借出,完成操作."));

    // The reader.
    auto* readerPanel = fieldPanel(QStringLiteral("读者信息"), kReaderColumns + kCategoryColumns, readerFields_, this);
    Edit1 = namedEdit("Edit1", this);
    Edit1->setAccessibleName(QStringLiteral("读者编号"));
    auto* readerLabel = new QLabel(QStringLiteral("读者编号"), this);
    readerLabel->setBuddy(Edit1);
    Button8 = namedButton("Button8", QStringLiteral("显示未还记录"), this, &TBkBorrowFm::Button8Click);
    auto* readerRow = new QHBoxLayout;
    readerRow->addWidget(readerLabel);
    readerRow->addWidget(Edit1, 1);
    readerRow->addWidget(new QLabel(QStringLiteral("[回车]"), this));
    readerRow->addWidget(Button8);

    // The item.
    RadioButton1 = new QRadioButton(QStringLiteral("图书"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("期刊"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    auto* kindBox = new QGroupBox(this);
    auto* kindRow = new QHBoxLayout(kindBox);
    kindRow->addWidget(RadioButton1);
    kindRow->addWidget(RadioButton2);
    RadioButton3 = new QRadioButton(QStringLiteral("编号"), this);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton4 = new QRadioButton(QStringLiteral("条形码"), this);
    RadioButton4->setObjectName(QStringLiteral("RadioButton4"));
    auto* columnBox = new QGroupBox(this);
    auto* columnRow = new QHBoxLayout(columnBox);
    columnRow->addWidget(RadioButton3);
    columnRow->addWidget(RadioButton4);
    Edit2 = namedEdit("Edit2", this);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setBuddy(Edit2);
    hintLabel = new QLabel(QStringLiteral("[回车]"), this);
    Button7 = namedButton("Button7", QStringLiteral("确定"), this, &TBkBorrowFm::bksearch);
    // itemPanel's title follows the chosen kind through setKind.
    itemPanel = fieldPanel(QString(), kItemColumns + QStringList{QStringLiteral("租金")}, itemFields_, this);
    itemPanel->setObjectName(QStringLiteral("itemPanel"));
    auto* itemRow = new QHBoxLayout;
    itemRow->addWidget(kindBox);
    itemRow->addWidget(columnBox);
    itemRow->addWidget(Label2);
    itemRow->addWidget(Edit2, 1);
    itemRow->addWidget(hintLabel);
    itemRow->addWidget(Button7);

    // The pending list.
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("编号"), QStringLiteral("条形码"), QStringLiteral("名称"),
                                QStringLiteral("类别"), QStringLiteral("天数"), QStringLiteral("租金"),
                                QStringLiteral("物品级别")});
    ListView1->header()->setStretchLastSection(false);
    countLabel = new QLabel(QStringLiteral("0"), this);
    countLabel->setObjectName(QStringLiteral("countLabel"));
    countLabel->setAccessibleName(QStringLiteral("当前数量:"));
    CheckBox1 = new QCheckBox(QStringLiteral("借出后打印"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Button1 = namedButton("Button1", QStringLiteral("借出"), this, &TBkBorrowFm::Button1Click);
    Button6 = namedButton("Button6", QStringLiteral("取消"), this, &TBkBorrowFm::Button6Click);
    Button2 = namedButton("Button2", QStringLiteral("取消全部"), this, &TBkBorrowFm::CleanData);
    Button4 = namedButton("Button4", QStringLiteral("退出"), this, &QWidget::close);
    auto* actions = new QHBoxLayout;
    actions->addWidget(new QLabel(QStringLiteral("当前数量:"), this));
    actions->addWidget(countLabel);
    actions->addStretch(1);
    actions->addWidget(CheckBox1);
    actions->addWidget(Button1);
    actions->addWidget(Button6);
    actions->addWidget(Button2);
    actions->addWidget(Button4);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(readerRow);
    layout->addWidget(readerPanel);
    layout->addLayout(itemRow);
    layout->addWidget(itemPanel);
    layout->addWidget(ListView1, 1);
    layout->addLayout(actions);

    returnAction = new QAction(QStringLiteral("归还"), this);
    returnAction->setObjectName(QStringLiteral("N1"));
    // F6 is handled as a key, not a shortcut: inside the main window its own
    // 归还 command holds F6, and two shortcuts on one key would both go dead.
    returnAction->setShortcut(Qt::Key_F6);
    connect(returnAction, &QAction::triggered, this, &TBkBorrowFm::returnRequested);

    onSignal(Edit1, &QLineEdit::returnPressed, this, &TBkBorrowFm::RdSearch);
    // Enter in the item box looks the item up only when WinA is "1"; otherwise FormShow shows
    // Button7 for that.
    onSignal(Edit2, &QLineEdit::returnPressed, this, [this] {
        if (state_.WinA == QStringLiteral("1"))
            bksearch();
    });
    onClick(Edit1, [this] { Edit1->selectAll(); });
    onClick(Edit2, [this] { Edit2->selectAll(); });
    // Double clicks on the two boxes open pickers; eventFilter catches them.
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    // The radio texts become kind_ and column_, which findItems and the item picker receive.
    // Checking RadioButton1 and RadioButton3 below fires these handlers, so both values are set
    // from the start.
    for (QRadioButton* r : {RadioButton1, RadioButton2})
        connect(r, &QRadioButton::toggled, this, [this, r](bool on) {
            if (on)
                setKind(r->text().trimmed());
        });
    for (QRadioButton* r : {RadioButton3, RadioButton4})
        connect(r, &QRadioButton::toggled, this, [this, r](bool on) {
            if (on)
                setColumn(r->text().trimmed());
        });
    RadioButton1->setChecked(true);
    RadioButton3->setChecked(true);
    resize(960, 640);
    FormShow();
}

void TBkBorrowFm::keyPressEvent(QKeyEvent* event)
{
    // Only a bare F6 is taken; with any modifier the key goes to normal handling.
    if (event->key() == Qt::Key_F6 && event->modifiers() == Qt::NoModifier) {
        returnAction->trigger();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TBkBorrowFm::eventFilter(QObject* watched, QEvent* event)
{
    // The double click is not consumed: after the picker opens, the box still gets its normal
    // double-click handling.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Edit1)
            runHandler(this, [this] { Edit1DblClick(); });
        if (watched == Edit2)
            runHandler(this, [this] { Edit2DblClick(); });
    }
    return QWidget::eventFilter(watched, event);
}

// Clears the window, then applies the settings. With WinA "1", Enter looks items up, Button7 hides
// and the [回车] hint shows. Rent boxes appear only when rent is on: the reader's 租金 when rent is
// set per reader, and the item's 物品级别 and 租金 when it is set by level.
void TBkBorrowFm::FormShow()
{
    CleanData();
    const bool enterLooksUp = state_.WinA == QStringLiteral("1");
    Button7->setVisible(!enterLooksUp);
    hintLabel->setVisible(enterLooksUp);
    // This only ever ticks the box; when the setting is off, a tick the operator set is left as it
    // is.
    if (state_.JieChuHouDaYin == QStringLiteral("1"))
        CheckBox1->setChecked(true);
    showField(readerFields_.value(QStringLiteral("卡内金额")), state_.启用租金功能);
    showField(readerFields_.value(QStringLiteral("有效期")), state_.启用读者有效期);
    showField(readerFields_.value(QStringLiteral("租金")), state_.启用租金功能 && state_.启用读者租金);
    const bool levelRent = state_.启用租金功能 && !state_.启用读者租金;
    showField(itemFields_.value(QStringLiteral("物品级别")), levelRent);
    showField(itemFields_.value(QStringLiteral("租金")), levelRent);
    // Any starting column other than by-barcode selects 编号.
    if (desk().startingSearchColumn() == LendingDesk::kByBarcode)
        RadioButton4->setChecked(true);
    else
        RadioButton3->setChecked(true);
}

void TBkBorrowFm::setKind(const QString& kind)
{
    kind_ = kind;
    itemPanel->setTitle(kind);
}

void TBkBorrowFm::setColumn(const QString& column)
{
    column_ = column;
    Label2->setText(column);
    Edit2->setAccessibleName(column);
}

// Empties the pending list, the loaded reader, the item panel and the candidate copies, then
// returns focus to the reader box for the next reader.
void TBkBorrowFm::CleanData()
{
    pending_.clear();
    showPending();
    reader_.reset();
    showReader();
    showItem(nullptr);
    copies_.clear();
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
}

void TBkBorrowFm::showReader()
{
    // With no reader loaded, every box is blanked, including the three category boxes below.
    for (const QString& column : kReaderColumns)
        readerFields_.value(column)->setText(reader_ ? shownValue(reader_->row, column) : QString());
    readerFields_.value(QStringLiteral("借阅数量限制"))->setText(reader_ ? reader_->limitText : QString());
    readerFields_.value(QStringLiteral("借阅天数"))->setText(reader_ ? reader_->daysText : QString());
    readerFields_.value(QStringLiteral("租金"))->setText(reader_ ? reader_->rentText : QString());
}

void TBkBorrowFm::showItem(const QSqlRecord* row)
{
    for (const QString& column : kItemColumns)
        itemFields_.value(column)->setText(row ? shownValue(*row, column) : QString());
    itemFields_.value(QStringLiteral("租金"))->clear();
}

void TBkBorrowFm::showPending()
{
    ListView1->clear();
    for (const PendingItem& p : pending_)
        ListView1->addTopLevelItem(new QTreeWidgetItem({p.number, p.barcode, p.title, p.kind, p.days, p.rent, p.level}));
    countLabel->setText(QString::number(pending_.size()));
}

void TBkBorrowFm::RdSearch()
{
    // A null found.reader means refused. keepText decides whether the typed number is selected for
    // retyping or left as it is.
    const auto found = desk().findReader(Edit1->text());
    if (!found.reader) {
        // A refused reader is never left loaded: nothing can be lent to it.
        reader_.reset();
        showReader();
        Prompt::info(this, found.message);
        if (found.keepText)
            Edit1->selectAll();
        return;
    }
    // The pending rows stay: they are lent to whoever is loaded at lending time.
    reader_ = found.reader;
    showReader();
    Edit1->clear();
    Edit2->setFocus();
}

void TBkBorrowFm::bksearch()
{
    // Looking up an item needs a loaded reader, because admission is judged against that reader.
    if (!reader_) {
        Prompt::info(this, LendingDesk::kNoReaderLoaded);
        Edit1->setFocus();
        return;
    }
    const QString typed = Edit2->text();
    const auto found = desk().findItems(kind_, column_, typed);
    if (found.rows.isEmpty()) {
        showItem(nullptr);
        Prompt::info(this, found.message);
        Edit2->selectAll();
        return;
    }
    // A single matching row is admitted at once, with no picker.
    if (found.rows.size() == 1) {
        admitRow(found.rows.first());
        return;
    }
    // Several copies share the barcode: the operator picks one.
    copies_ = found.rows;
    // The picker gets the same kind, column and typed text, and reports the chosen 编号 through
    // picked.
    registry_.open<TBorrowOptBarCodeFm>(WindowRegistry::Mode::Modal, [&] {
        auto* w = new TBorrowOptBarCodeFm(db_, kind_, column_, typed, this);
        connect(w, &TBorrowOptBarCodeFm::picked, this, [this](const QString& number) {
            runHandler(this, [&] { pickedCopy(number); });
        });
        return w;
    });
}

void TBkBorrowFm::pickedCopy(const QString& number)
{
    // copies_ is emptied before matching, so a second pick, or a number not among the rows, admits
    // nothing.
    const QList<QSqlRecord> copies = std::exchange(copies_, {});
    for (const QSqlRecord& row : copies)
        if (row.value(QStringLiteral("编号")).toString() == number) {
            admitRow(row);
            return;
        }
}

void TBkBorrowFm::admitRow(const QSqlRecord& row)
{
    // The row is shown even when admission then refuses it.
    showItem(&row);
    if (!reader_)
        return;
    // admit also gets pending_. A refusal shows its text and adds nothing. An admitted item is
    // listed, its rent goes in the item panel, and any warning is shown after the list updates.
    const auto admission = desk().admit(*reader_, row, kind_, pending_);
    if (!admission.refusal.isEmpty()) {
        Prompt::info(this, admission.refusal);
        return;
    }
    if (admission.item) {
        pending_ << *admission.item;
        itemFields_.value(QStringLiteral("租金"))->setText(admission.item->rent);
        showPending();
        if (!admission.warning.isEmpty())
            Prompt::info(this, admission.warning);
    }
    Edit2->selectAll();
    countLabel->setText(QString::number(pending_.size()));
}

void TBkBorrowFm::Button6Click()
{
    // indexOfTopLevelItem gives -1 when nothing is current. Rows follow pending_'s order, because
    // showPending builds the list from it.
    const int row = ListView1->indexOfTopLevelItem(ListView1->currentItem());
    if (row < 0 || pending_.isEmpty())
        return;
    const PendingItem& p = pending_.at(row);
    if (Prompt::ask(this, QStringLiteral("您是否要删除\" %1\",\"%2\"").arg(p.number, p.title))) {
        pending_.removeAt(row);
        showPending();
    }
    countLabel->setText(QString::number(pending_.size()));
}

void TBkBorrowFm::Button1Click()
{
    if (!reader_) {
        Prompt::info(this, LendingDesk::kNoReaderLoaded);
        Edit1->setFocus();
        return;
    }
    // An empty pending list lends nothing and shows no message.
    if (pending_.isEmpty())
        return;
    // The print choice is read before lending, and the receipt lists only what lend reports as
    // lent.
    const bool print = CheckBox1->isChecked();
    const auto outcome = desk().lend(*reader_, pending_);
    // loansChanged is sent only when something was lent. Refused items are listed one per line.
    // 借阅完毕 and CleanData follow in every case, so refused items also leave the pending list.
    if (!outcome.lent.isEmpty())
        emit loansChanged();
    if (!outcome.refusals.isEmpty())
        Prompt::warn(this, QStringLiteral("以下物品没有借出:\n") + outcome.refusals.join(u'\n'));
    if (print && !outcome.lent.isEmpty())
        printReceipt(outcome.lent);
    Prompt::info(this, QStringLiteral("借阅完毕!"));
    CleanData();
}

void TBkBorrowFm::printReceipt(const QList<LentItem>& lent)
{
    // The loans are stored whatever becomes of the receipt.
    QStringList titles;
    for (const LentItem& item : lent)
        titles << item.title;
    // checkPort gets the port setting plus the database and settings file paths. A refusal means
    // no receipt, and a port that would replace a file asks first.
    const auto port = receipt::checkPort(state_.PosPort, {db_.location().path, state_.settingsPath});
    if (!port.refusal.isEmpty()) {
        Prompt::warn(this, QStringLiteral("小票没有打印: ") + port.refusal);
        return;
    }
    if (port.replacesFile && !Prompt::ask(this, receipt::replaceQuestion(port.path)))
        return;
    // The receipt carries the library name, the lent titles, the current time and the current
    // admin.
    const QString error = receipt::writePort(
        port, receipt::lendingReceipt(state_.图书馆名, titles, clock_.now(), state_.currentAdmin));
    if (!error.isEmpty())
        Prompt::warn(this, QStringLiteral("小票没有打印: ") + error);
}

void TBkBorrowFm::Button8Click()
{
    // With no reader loaded, the open-loans window gets an empty reader number.
    const QString readerNo = reader_ ? reader_->number : QString();
    registry_.open<TBorrowRdJieYueJiLuFm>(WindowRegistry::Mode::Modal, [&] {
        auto* w = new TBorrowRdJieYueJiLuFm(db_, readerNo, this);
        return w;
    });
}

void TBkBorrowFm::Edit1DblClick()
{
    // A chosen reader number is put in Edit1 and looked up as if it had been typed and Enter
    // pressed.
    registry_.open<TBorrowOptRdFm>(WindowRegistry::Mode::Modal, [&] {
        auto* w = new TBorrowOptRdFm(db_, state_, clock_, this);
        connect(w, &TBorrowOptRdFm::chosen, this, [this](const QString& readerNo) {
            runHandler(this, [&] {
                Edit1->setText(readerNo);
                RdSearch();
            });
        });
        return w;
    });
}

void TBkBorrowFm::Edit2DblClick()
{
    // The chosen value goes through bksearch whatever WinA is, so it still needs a loaded reader.
    registry_.open<TBorrowOptBkFm>(WindowRegistry::Mode::Modal, [&] {
        auto* w = new TBorrowOptBkFm(db_, state_, clock_, kind_, column_, this);
        connect(w, &TBorrowOptBkFm::chosen, this, [this](const QString& value) {
            runHandler(this, [&] {
                Edit2->setText(value);
                bksearch();
            });
        });
        return w;
    });
}

} // namespace shelvar
