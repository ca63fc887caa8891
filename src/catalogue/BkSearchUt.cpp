/*
 * The 图书资料管理 list window: a tool bar, a group of search conditions and a grid over the 图书 columns,
 * built on ListWindow. BookList turns each search into a statement; a refusal text is shown
 * instead of running anything, and new statements replace the rows through showNewList. Entry and
 * editing open modal dialogs through the WindowRegistry and reload the grid from their signals.
 * The totals over the whole catalogue are read after the grid first paints, on a thread with its
 * own connection that the destructor waits for. Prints use the listed rows or the current row, and
 * the MARC export uses the grid's current statement.
 */
#include "catalogue/BkSearchUt.h"
#include "marc/MarcExport.h"

#include "catalogue/BkAddUt.h"
#include "catalogue/BkEditUt.h"
#include "catalogue/BkSearchAdUt.h"
#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "report/ReportData.h"
#include "report/ReportOutput.h"
#include "report/ReportTemplate.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"
#include "widgets/WindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <memory>

namespace shelvar {

TBkSearchFm::TBkSearchFm(Db& db, const LoginState& state, const Clock& clock, WindowRegistry& registry, QWidget* parent)
    : ListWindow(db, clock, "TBkSearchFm", QStringLiteral("图书资料管理"), parent), state_(state), registry_(registry)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto add = [this](const char* name, const char* caption, void (TBkSearchFm::*handler)()) {
        return namedAction(ToolBar1, name, QString::fromUtf8(caption), this, handler);
    };
    searchButton = add("ToolButton1", "查询", &TBkSearchFm::searchClick);
    addButton = add("ToolButton2", "添加", &TBkSearchFm::addClick);
    editButton = add("ToolButton3", "编辑", &TBkSearchFm::editClick);
    deleteButton = add("ToolButton4", "删除", &TBkSearchFm::deleteClick);
    refreshButton = addRefreshAction("ToolButton5");
    showAllButton = add("ToolButton6", "显示全部", &TBkSearchFm::showAllClick);
    printButton = addPrintAction("ToolButton7", QStringLiteral("打印"));
    barcodesButton = add("ToolButton8", "打印条码", &TBkSearchFm::barcodesClick);
    labelsButton = add("ToolButton9", "打印标签", &TBkSearchFm::labelsClick);
    cardsButton = add("ToolButton10", "打书录卡", &TBkSearchFm::cardsClick);
    classNosButton = add("ToolButton11", "打分类号", &TBkSearchFm::classNosClick);
    // addDropDownAction hands back the drop-down menu and fills singleButton through the pointer;
    // the three 单打 items are then added to that menu.
    PopupMenu2 = addDropDownAction("ToolButton12", QStringLiteral("单打"), &singleButton);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    auto menuItem = [this](QMenu* menu, const char* name, const char* caption, void (TBkSearchFm::*handler)()) {
        return addMenuItem(menu, name, QString::fromUtf8(caption), this, handler);
    };
    N2 = menuItem(PopupMenu2, "N2", "条码", &TBkSearchFm::oneBarcodeClick);
    N3 = menuItem(PopupMenu2, "N3", "标签", &TBkSearchFm::oneLabelClick);
    N4 = menuItem(PopupMenu2, "N4", "书录卡", &TBkSearchFm::oneCardClick);
    excelButton = addExcelAction("ToolButton13", QStringLiteral("转Excel"));
    marcButton = add("ToolButton15", "导出MARC", &TBkSearchFm::marcExportClick);
    exitButton = addExitAction("ToolButton14");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = menuItem(PopupMenu1, "N1", "推荐", &TBkSearchFm::recommendClick);
    grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the request position is in viewport coordinates, so it is mapped from the
    // viewport to the screen coordinates that popup takes.
    connect(grid->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(grid->view()->viewport()->mapToGlobal(at)); });

    GroupBox1 = new QGroupBox(QStringLiteral("查询条件"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ComboBox1 = namedCombo("ComboBox1", GroupBox1);
    ComboBox1->addItems(BookList::searchFields());
    ComboBox1->setCurrentText(QStringLiteral("编号"));
    ComboBox1->setAccessibleName(QStringLiteral("查询字段"));
    Edit1 = namedEdit("Edit1", GroupBox1);
    Edit1->setAccessibleName(QStringLiteral("查询内容"));
    RadioButton1 = new QRadioButton(QStringLiteral("精确"), GroupBox1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("模糊"), GroupBox1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    // 模糊 is the default, and searchClick passes RadioButton1's state as the exact flag, so a
    // search matches loosely unless 精确 is picked.
    RadioButton2->setChecked(true);
    Button1 = namedButton("Button1", QStringLiteral("查询"), this, &TBkSearchFm::searchClick);
    CheckBox1 = new QCheckBox(QStringLiteral("入库时间"), GroupBox1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    DateTimePicker1 = new QDateEdit(GroupBox1);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = new QDateEdit(GroupBox1);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    // Both dates start disabled; CheckBox1's toggled enables them together, matching searchClick,
    // which passes dates only when the box is checked.
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setEnabled(false);
    }
    connect(CheckBox1, &QCheckBox::toggled, DateTimePicker1, &QWidget::setEnabled);
    connect(CheckBox1, &QCheckBox::toggled, DateTimePicker2, &QWidget::setEnabled);
    Button2 = namedButton("Button2", QStringLiteral("组合查询"), this, &TBkSearchFm::combinedClick);
    Label1 = new QLabel(GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    onSignal(Edit1, &QLineEdit::returnPressed, this, &TBkSearchFm::searchClick);

    auto* conditions = new QHBoxLayout(GroupBox1);
    conditions->addWidget(ComboBox1);
    conditions->addWidget(Edit1, 1);
    conditions->addWidget(RadioButton1);
    conditions->addWidget(RadioButton2);
    conditions->addWidget(Button1);
    conditions->addWidget(CheckBox1);
    conditions->addWidget(DateTimePicker1);
    conditions->addWidget(new QLabel(QStringLiteral("到"), GroupBox1));
    conditions->addWidget(DateTimePicker2);
    conditions->addWidget(Button2);
    conditions->addWidget(Label1);
    addAboveGrid(GroupBox1);

    using F = GridFormat;
    // The a1, a2 and a3 captions come from the login state, so the grid uses whatever names it
    // carries; a third member of true marks a column that stays out of sight, and F:: sets integer
    // or money display.
    grid->setColumns({{"编号", "编号"}, {"条形码", "条形码"}, {"名称", "名称"}, {"分类", "分类"}, {"分类号", "分类号"},
                      {"zch", "种次号", false, F::Integer}, {"索书号", "索书号"}, {"存放位置", "存放位置"},
                      {"数量", "数量", false, F::Integer}, {"价格", "价格", false, F::Money}, {"入库时间", "入库时间"},
                      {"借出次数", "借出次数", false, F::Integer}, {"出版社", "出版社"}, {"作者", "作者"},
                      {"出版时间", "出版时间"}, {"a1", state.a1}, {"a2", state.a2}, {"a3", state.a3}, {"页数", "页数"},
                      {"isbn", "ISBN"}, {"版次", "版次"}, {"状态", "状态"}, {"附件", "附件"},
                      {"简介", "简介", true}, {"图片地址", "图片地址", true}, {"绝对地址", "绝对地址", true},
                      // The table's other columns stay out of sight, as the list never showed them.
                      {"二级分类", "二级分类", true}, {"译者", "译者", true}, {"py", "py", true}, {"币种", "币种", true},
                      {"物品级别", "物品级别", true}, {"登记人", "登记人", true}, {"密级", "密级", true},
                      {"来源", "来源", true}, {"捐赠人", "捐赠人", true}, {"预定状况", "预定状况", true},
                      {"预定到期时间", "预定到期时间", true}, {"TmpA", "TmpA", true}, {"一级分类", "一级分类", true},
                      {"租金级别", "租金级别", true}});
    // 编号 is the key: currentBook reads it to choose the book for editing, deletion and
    // recommendation.
    grid->setKeyField(QStringLiteral("编号"), GridKey::NeverEmpty);
    // Rows are ordered by 编号, then by 条形码 where numbers are equal.
    grid->setDefaultOrder({{QStringLiteral("编号")}, {QStringLiteral("条形码")}});
    grid->useTextIndexOf(QStringLiteral("图书"), QStringLiteral("编号"));
    grid->setSummaries({{QStringLiteral("编号"), GridSummary::Kind::Count, GridFormat::Integer},
                        {QStringLiteral("数量"), GridSummary::Kind::Sum, GridFormat::Integer}});
    // A double-click edits only when the 编辑 action is enabled, which FormShow ties to qxbkxg, so
    // it follows the same permission as the tool bar.
    onSignal(grid, &DataGrid::rowDoubleClicked, this, [this] {
        if (editButton->isEnabled())
            editClick();
    });

    resize(1200, 760);
    // FormShow comes last because it uses the grid, the date pickers, the actions and Label1 built
    // above.
    FormShow();
}

void TBkSearchFm::FormShow()
{
    // The date range runs from 30 days before the Clock's today to the day after it.
    DateTimePicker1->setDate(clock_.today().addDays(-30));
    DateTimePicker2->setDate(clock_.today().addDays(1));
    addButton->setEnabled(state_.qxadddata);
    editButton->setEnabled(state_.qxbkxg);
    deleteButton->setEnabled(state_.qxdel);
    // A DbError from the first statement is shown and the window still opens, with its totals
    // still scheduled.
    try {
        const BookQuery first = BookList(db_).initialQuery();
        showQuery(first.sql, first.params);
    } catch (const DbError& e) {
        Prompt::error(this, e.message());
    }
    // The totals read the whole catalogue: they follow the first paint of the rows.
    Label1->clear();
    // The flag and the viewport filter together make eventFilter start the totals on the next
    // paint of the rows only.
    totalsAfterPaint_ = true;
    grid->view()->viewport()->installEventFilter(this);
}

bool TBkSearchFm::eventFilter(QObject* watched, QEvent* event)
{
    // The flag is cleared before scheduling so later paints pass through; singleShot with 0 runs
    // startTotals after this paint event has returned.
    if (totalsAfterPaint_ && event->type() == QEvent::Paint && watched == grid->view()->viewport()) {
        totalsAfterPaint_ = false;
        QTimer::singleShot(0, this, [this] { runHandler(this, [this] { startTotals(); }); });
    }
    // The event is passed on to ListWindow and never consumed here.
    return ListWindow::eventFilter(watched, event);
}

TBkSearchFm::~TBkSearchFm()
{
    // Closing waits for totals still being read (their connection is the thread's own).
    if (totalsThread_) {
        // Qt does not allow a QThread to be destroyed while it runs, so the read is waited for
        // before the delete.
        totalsThread_->wait();
        delete totalsThread_;
    }
}

void TBkSearchFm::startTotals()
{
    // Only one totals read runs at a time; a call while one is running returns at once.
    if (totalsThread_)
        return;
    // The totals read the whole catalogue: on a connection of their own, so
    // that the list answers the operator meanwhile.
    auto result = std::make_shared<std::optional<QString>>();
    // The location is copied on this thread, and the worker opens its own Db from it instead of
    // using db_.
    const DbLocation where = db_.location();
    totalsThread_ = QThread::create([where, result] {
        try {
            auto db = Db::open(where);
            *result = BookList(*db).totalsText();
        } catch (const std::exception&) {
            // The totals are a courtesy: a refusal leaves the label as it is.
        }
    });
    // With this window as the context, the slot runs on the window's thread, so the label is set
    // there; clearing the pointer lets a later startTotals start a new read, and deleteLater is
    // used because the signal comes from that thread object.
    connect(totalsThread_, &QThread::finished, this, [this, result] {
        if (*result)
            Label1->setText(**result);
        totalsThread_->deleteLater();
        totalsThread_ = nullptr;
    });
    totalsThread_->start(QThread::LowPriority);
}

void TBkSearchFm::showTotals()
{
    // Unlike startTotals this reads on db_ and blocks until done, and only a DbError is caught.
    try {
        Label1->setText(BookList(db_).totalsText());
    } catch (const DbError&) {
        // The totals are a courtesy: a refusal leaves the label as it is.
    }
}

QString TBkSearchFm::currentBook() const
{
    // With no current row this gives an empty string, which editClick, deleteClick and
    // recommendClick take as nothing to do.
    return grid->currentRow() < 0 ? QString() : grid->value(QStringLiteral("编号")).toString();
}

void TBkSearchFm::searchClick()
{
    // An empty field box falls back to 编号, and the box is set to show that choice.
    if (ComboBox1->currentText().trimmed().isEmpty())
        ComboBox1->setCurrentText(QStringLiteral("编号"));
    std::optional<std::pair<QDate, QDate>> dates;
    // Dates go to the search only while 入库时间 is checked; otherwise the optional stays empty.
    if (CheckBox1->isChecked())
        dates = std::pair{DateTimePicker1->date(), DateTimePicker2->date()};
    const BookQuery q = BookList(db_).search(ComboBox1->currentText(), Edit1->text(), RadioButton1->isChecked(), dates);
    if (!q.refusal.isEmpty()) {
        Prompt::info(this, q.refusal);
        return;
    }
    showNewList(q.sql, q.params);
}

bool TBkSearchFm::showNewList(const QString& sql, const QVariantList& params)
{
    // A new list starts at its first row: the old current book is not looked for in it.
    grid->clear();
    // Returns showQuery's result, which showCombined uses to skip sorting when the statement was
    // refused.
    return showQuery(sql, params);
}

void TBkSearchFm::showCombined(const BookQuery& q)
{
    if (!showNewList(q.sql, q.params))
        return;
    // The order is applied only after the new rows are shown and only when the query names a
    // field; sortDescending picks the direction.
    if (!q.sortField.isEmpty())
        grid->sortBy(q.sortField, q.sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TBkSearchFm::combinedClick()
{
    // The dialog is opened modally through the registry, and its queryChosen runs showCombined
    // through runHandler.
    registry_.open<TBkSearchAdFm>(WindowRegistry::Mode::Modal, [this] {
        auto* w = new TBkSearchAdFm(db_, this);
        connect(w, &TBkSearchAdFm::queryChosen, this,
                [this](const BookQuery& q) { runHandler(this, [&] { showCombined(q); }); });
        return w;
    });
}

void TBkSearchFm::reloadAfterEntry()
{
    try {
        // A DbError is swallowed here because the entered books are already stored.
        grid->setQuery(BookList::newestSql());
    } catch (const DbError&) {
        // The books are stored; the operator can still refresh the list.
    }
}

void TBkSearchFm::addClick()
{
    registry_.open<TBkAddFm>(WindowRegistry::Mode::Modal, [this] {
        auto* w = new TBkAddFm(db_, state_, clock_, this);
        onSignal(w, &TBkAddFm::booksAdded, this, &TBkSearchFm::reloadAfterEntry);
        return w;
    });
}

void TBkSearchFm::editClick()
{
    const QString book = currentBook();
    if (book.isEmpty())
        return;
    registry_.open<TBkEditFm>(WindowRegistry::Mode::Modal, [&] {
        auto* w = new TBkEditFm(db_, state_, clock_, registry_, book, this);
        // After a save the list is read again and the first row is made current; a stock change
        // only reads again.
        onSignal(w, &TBkEditFm::bookSaved, this, [this] {
            // The list reads again from its first row.
            grid->refresh();
            grid->setCurrentRow(0);
        });
        onSignal(w, &TBkEditFm::stockChanged, this, [this] { grid->refresh(); });
        return w;
    });
}

void TBkSearchFm::deleteClick()
{
    const QString book = currentBook();
    if (book.isEmpty())
        return;
    // The question names the book by its 名称, while the deletion uses its 编号.
    deleteAfterAsking(grid->value(QStringLiteral("名称")).toString(), [&] { BookList(db_).deleteBook(book); });
}

void TBkSearchFm::showAllClick()
{
    showNewList(BookList::allSql());
}

std::optional<PreparedReport> TBkSearchFm::preparePrint(BookPrint print, bool currentRowOnly)
{
    const QString path = bookPrintTemplate(print);
    // currentRowOnly chooses the one-row preparation that the 单打 items use; the other prints cover
    // the whole list.
    return currentRowOnly ? prepareOverCurrentRow(path) : prepareOverList(path);
}

void TBkSearchFm::barcodesClick()
{
    showPrint(preparePrint(BookPrint::Barcodes), QStringLiteral("图书条码"));
}

void TBkSearchFm::labelsClick()
{
    // Yes picks the sheet 7 mm smaller than A4 and No the standard A4, so the answer becomes
    // labelSheetPath's argument and the list preparation is called directly.
    const bool smaller = Prompt::ask(this, QStringLiteral("YES:比A4小7毫米  NO:标准A4纸"));
    showPrint(prepareOverList(labelSheetPath(smaller)), QStringLiteral("标签"));
}

void TBkSearchFm::cardsClick()
{
    showPrint(preparePrint(BookPrint::Cards), QStringLiteral("书录卡"));
}

void TBkSearchFm::classNosClick()
{
    showPrint(preparePrint(BookPrint::ClassNumbers), QStringLiteral("分类号"));
}

void TBkSearchFm::oneBarcodeClick()
{
    showPrint(preparePrint(BookPrint::Barcode, true), QStringLiteral("条码"));
}

void TBkSearchFm::oneLabelClick()
{
    showPrint(preparePrint(BookPrint::Label, true), QStringLiteral("标签"));
}

void TBkSearchFm::oneCardClick()
{
    showPrint(preparePrint(BookPrint::Card, true), QStringLiteral("书录卡"));
}

void TBkSearchFm::recommendClick()
{
    // Only an administrator may recommend; anyone else is told so and nothing is read.
    if (!state_.qxadmin) {
        Prompt::info(this, QStringLiteral("没有权限!"));
        return;
    }
    const QString book = currentBook();
    if (book.isEmpty())
        return;
    const auto reason = Prompt::askText(this, QStringLiteral("推荐理由"), QStringLiteral("不能大于25个汉字或50个字符:"));
    // A cancelled or empty reason ends here with nothing stored.
    if (!reason || reason->isEmpty())
        return;
    // BookList decides whether the reason fits; a reason that doesn't is refused with its text and
    // not stored.
    if (!BookList::reasonFits(*reason)) {
        Prompt::info(this, BookList::reasonTooLongText());
        return;
    }
    // The recommendation is stored with the current admin as the recommender.
    BookList(db_).recommend(book, state_.currentAdmin, *reason);
}

} // namespace shelvar

namespace shelvar {

void TBkSearchFm::marcExportClick()
{
    const std::optional<QString> path =
        Prompt::saveFile(this, QStringLiteral("导出MARC"), QStringLiteral("books.iso"), QStringLiteral("MARC (*.iso *.mrc)"));
    // A cancelled file dialog ends the export before the encoding question is asked.
    if (!path)
        return;
    // GBK, as the old program's files were, unless UTF-8 is asked for.
    const bool utf8 = Prompt::ask(this, QStringLiteral("用UTF-8编码导出吗?\n(选\"否\"用GBK编码, 与旧系统的MARC文件相同)"));
    // The grid's effective statement and parameters are used, so the export follows the current
    // search rather than the whole catalogue; the returned count is what the operator is told.
    const qint64 written = marc::exportBooks(db_, grid->effectiveSql(), grid->effectiveParams(), *path, utf8);
    Prompt::info(this, QStringLiteral("导出完毕: %1 条记录").arg(written));
}

} // namespace shelvar
