/*
 * The main readers window, built on ListWindow. It has toolbar actions, a conditions box above the
 * grid, and handlers that open the other reader dialogs modally through registry_. Search turns
 * the chosen field, the value, the exact-or-fuzzy choice and an optional date range into a
 * ReaderQuery from ReaderSearch, and showQuery loads the result into the grid. Child dialogs
 * report back by signal: adding, changing state and topping up refresh the list, and editing
 * refreshes it and then selects the edited reader again by its key. Each action on one reader
 * takes its number from currentReader.
 */
#include "readers/RdSearchUt.h"

#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "readers/ChangeRdStateUt.h"
#include "readers/RdAddUt.h"
#include "readers/RdChongZhiUt.h"
#include "readers/RdEditUt.h"
#include "readers/Readers.h"
#include "report/ReportData.h"
#include "report/ReportOutput.h"
#include "report/ReportRenderer.h"
#include "spreadsheet/ExcelExport.h"
#include "widgets/DataGrid.h"
#include "widgets/DataGridFilterPopup.h"
#include "widgets/Prompt.h"
#include "widgets/WindowRegistry.h"
#include "widgets/FormHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped here at global scope. It
// makes the :/readers templates (reader list, card front and card back) loadable.
static void loadReaderResources()
{
    Q_INIT_RESOURCE(readers);
}

namespace shelvar {

TRdSearchFm::TRdSearchFm(Db& db, const LoginState& state, const Clock& clock, WindowRegistry& registry,
                         QWidget* parent)
    : ListWindow(db, clock, "TRdSearchFm", QStringLiteral("读者管理"), parent), state_(state), registry_(registry)
{
    // Runs before anything loads a :/readers template.
    loadReaderResources();
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    // Creates a toolbar action with the given object name and caption and connects it to a member
    // handler.
    auto add = [this](const char* name, const char* caption, void (TRdSearchFm::*handler)()) {
        return namedAction(ToolBar1, name, QString::fromUtf8(caption), this, handler);
    };
    searchButton = add("ToolButton1", "查询", &TRdSearchFm::searchClick);
    addButton = add("ToolButton2", "添加", &TRdSearchFm::addClick);
    editButton = add("ToolButton3", "编辑", &TRdSearchFm::editClick);
    stateButton = add("ToolButton4", "修改状态", &TRdSearchFm::stateClick);
    deleteButton = add("ToolButton5", "删除", &TRdSearchFm::deleteClick);
    refreshButton = addRefreshAction("ToolButton6");
    showAllButton = add("ToolButton7", "显示全部", &TRdSearchFm::showAllClick);
    printButton = addPrintAction("ToolButton8", QStringLiteral("打印报表"));
    cardsButton = add("ToolButton9", "借阅证", &TRdSearchFm::cardsClick);
    excelButton = addExcelAction("ToolButton10", QStringLiteral("转EXCEL"));
    topUpButton = add("ToolButton11", "充值", &TRdSearchFm::topUpClick);
    photoButton = add("ToolButton12", "照片", &TRdSearchFm::photoClick);
    exitButton = addExitAction("ToolButton13");

    GroupBox1 = new QGroupBox(QStringLiteral("查询条件"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems({"读者编号", "读者姓名", "读者卡号", "类别", "单位部门", "院系", "班级", "住址", "联系电话",
                         "证件号码", "有效证件", "性别", "备注"});
    // Searches by reader number unless the operator picks another field.
    ComboBox1->setCurrentText(QStringLiteral("读者编号"));
    ComboBox1->setAccessibleName(QStringLiteral("查询字段"));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(QStringLiteral("中 含有"));
    RadioButton1 = new QRadioButton(QStringLiteral("精确"), GroupBox1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("模糊"), GroupBox1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    // Fuzzy matching is the default; build is told whether the exact button is checked.
    RadioButton2->setChecked(true);
    CheckBox1 = new QCheckBox(QStringLiteral("登记日期"), GroupBox1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    DateTimePicker1 = new QDateEdit(GroupBox1);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = new QDateEdit(GroupBox1);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    // Both pickers start disabled to match the unchecked date box; the toggled connections below
    // keep them in step with it.
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setEnabled(false);
    }
    connect(CheckBox1, &QCheckBox::toggled, DateTimePicker1, &QWidget::setEnabled);
    connect(CheckBox1, &QCheckBox::toggled, DateTimePicker2, &QWidget::setEnabled);
    Button1 = namedButton("Button1", QStringLiteral("查询"), GroupBox1);
    onSignal(Button1, &QPushButton::clicked, this, &TRdSearchFm::searchClick);
    onSignal(Edit1, &QLineEdit::returnPressed, this, &TRdSearchFm::searchClick);
    auto* conditions = new QHBoxLayout(GroupBox1);
    conditions->addWidget(ComboBox1);
    conditions->addWidget(new QLabel(QStringLiteral("中 含有"), GroupBox1));
    conditions->addWidget(Edit1, 1);
    conditions->addWidget(RadioButton1);
    conditions->addWidget(RadioButton2);
    conditions->addWidget(CheckBox1);
    conditions->addWidget(DateTimePicker1);
    conditions->addWidget(new QLabel(QStringLiteral("到"), GroupBox1));
    conditions->addWidget(DateTimePicker2);
    conditions->addWidget(Button1);

    // The class and faculty columns follow the same login settings that show or hide their boxes
    // in ReaderFields.
    grid->setColumns({{"读者编号", "读者编号"}, {"读者姓名", "读者姓名"}, {"性别", "性别"}, {"类别", "类别"},
                      {"单位部门", "部门"}, {"班级", "班级", !state.显示班级}, {"院系", "院系", !state.显示院系},
                      {"累计借阅次数", "累计借阅次数", false, GridFormat::Integer},
                      {"未还数量", "未还数量", false, GridFormat::Integer}, {"登记日期", "登记日期"},
                      {"有效期", "有效期"}, {"状态", "状态"}, {"登记人", "登记人"},
                      {"住址", "住址", true}, {"联系电话", "联系电话", true}, {"有效证件", "有效证件", true},
                      {"证件号码", "证件号码", true}, {"备注", "备注", true}, {"密码", "密码", true},
                      {"卡内金额", "卡内金额", true, GridFormat::Money}, {"CardId", "读者卡号", true},
                      {"py", "py", true}});
    // The reader number is the key that setCurrentByKey uses after an edit to find the row again.
    grid->setKeyField(QStringLiteral("读者编号"));
    grid->useTextIndexOf(QStringLiteral("读者库"), QStringLiteral("读者编号"));
    grid->setSummaries({{QStringLiteral("读者编号"), GridSummary::Kind::Count, GridFormat::Integer}});
    // A double-click edits only when the operator may edit, following the edit action's enabled
    // state.
    onSignal(grid, &DataGrid::rowDoubleClicked, this, [this] {
        if (editButton->isEnabled())
            editClick();
    });

    addAboveGrid(GroupBox1);
    resize(1100, 700);
    FormShow();
}

void TRdSearchFm::FormShow()
{
    // The date range defaults to 31 days, from 30 days ago up to tomorrow, so readers registered
    // today fall inside it.
    DateTimePicker1->setDate(clock_.today().addDays(-30));
    DateTimePicker2->setDate(clock_.today().addDays(1));
    // Add, edit and delete follow the login's permissions. Top-up is enabled only when the full
    // list loaded here has at least one row.
    addButton->setEnabled(state_.qxadddata);
    editButton->setEnabled(state_.qxrdxg);
    deleteButton->setEnabled(state_.qxdel);
    showQuery(ReaderSearch::allReadersSql());
    topUpButton->setEnabled(grid->rowCount() > 0);
}

QString TRdSearchFm::currentReader() const
{
    // Empty when the grid has no current row; callers that need a reader then return without doing
    // anything.
    return grid->currentRow() < 0 ? QString() : grid->value(QStringLiteral("读者编号")).toString();
}

void TRdSearchFm::searchClick()
{
    // The trimmed text is written back into the box, so the search uses exactly the text the box
    // shows.
    Edit1->setText(Edit1->text().trimmed());
    std::optional<std::pair<QDate, QDate>> dates;
    if (CheckBox1->isChecked())
        dates = std::pair{DateTimePicker1->date(), DateTimePicker2->date()};
    const ReaderQuery q = ReaderSearch(db_).build(ComboBox1->currentText(), Edit1->text(), RadioButton1->isChecked(), dates);
    // A refusal from the query builder is shown and no query runs.
    if (!q.refusal.isEmpty()) {
        Prompt::info(this, q.refusal);
        return;
    }
    if (q.clearValueBox)
        Edit1->clear();
    showQuery(q.sql, q.params);
}

void TRdSearchFm::addClick()
{
    registry_.open<TRdAddFm>(WindowRegistry::Mode::Modal, [this] {
        auto* w = new TRdAddFm(db_, state_, clock_, this);
        onSignal(w, &TRdAddFm::readerAdded, this, &TRdSearchFm::refreshClick);
        return w;
    });
}

void TRdSearchFm::editClick()
{
    const QString reader = currentReader();
    if (reader.isEmpty())
        return;
    registry_.open<TRdEditFm>(WindowRegistry::Mode::Modal, [&] {
        auto* w = new TRdEditFm(db_, state_, registry_, reader, this);
        // After saving, the grid is refreshed and the reader is selected again under the number it
        // was saved with, which may differ from the number it had before.
        connect(w, &TRdEditFm::readerChanged, this, [this](const QString& number) {
            runHandler(this, [&] {
                grid->refresh();
                grid->setCurrentByKey(number);
            });
        });
        return w;
    });
}

void TRdSearchFm::stateClick()
{
    const QString reader = currentReader();
    if (reader.isEmpty())
        return;
    registry_.open<TChangeRdStateFm>(WindowRegistry::Mode::Modal, [&] {
        auto* w = new TChangeRdStateFm(db_, state_, clock_, reader, this);
        onSignal(w, &TChangeRdStateFm::stateChanged, this, &TRdSearchFm::refreshClick);
        return w;
    });
}

void TRdSearchFm::deleteClick()
{
    const QString reader = currentReader();
    if (reader.isEmpty())
        return;
    // The confirmation names the reader by name, while the deletion goes by number.
    deleteAfterAsking(grid->value(QStringLiteral("读者姓名")).toString(), [&] { ReaderSearch(db_).deleteReader(reader); });
}

void TRdSearchFm::refreshClick()
{
    refreshList();
}

void TRdSearchFm::showAllClick()
{
    showQuery(ReaderSearch::allReadersSql());
}

void TRdSearchFm::printClick()
{
    printList();
}

QList<ExportLookup> TRdSearchFm::exportLookups() const
{
    // Where "select * from 读者库" put them: last, after py.
    return {{22, QStringLiteral("pic"), ReaderSearch::photoSql()}, {23, QStringLiteral("TmpA"), ReaderSearch::tmpASql()}};
}

PreparedReport TRdSearchFm::readerCards()
{
    const std::optional<TableDataSource> listed = listedRows();
    // When there are no listed rows, an empty data source is used, and the cards are rendered for
    // no readers.
    const TableDataSource rows = listed ? *listed : TableDataSource({});
    ReportRenderer front(ReportTemplate::load(QStringLiteral(":/readers/cardfront.json")));
    front.setVariable(QStringLiteral("图书馆名"), state_.图书馆名);
    front.setPrintedAt(clock_.now());
    // All fronts come first and all backs are appended after them: with 3 listed readers that is 3
    // fronts, then 3 backs.
    PreparedReport cards = front.render(&rows);
    ReportRenderer back(ReportTemplate::load(QStringLiteral(":/readers/cardback.json")));
    // The text of the back as it stands in the settings now.
    back.setVariable(QStringLiteral("借阅证背面文字"), ReaderSearch(db_).cardBackText());
    back.setPrintedAt(clock_.now());
    cards.append(back.render(&rows));
    return cards;
}

void TRdSearchFm::cardsClick()
{
    try {
        // Failures in loading a template or rendering show up as an error prompt.
        showReportPreview(this, readerCards(), QStringLiteral("借阅证"));
    } catch (const std::exception& e) {
        Prompt::error(this, QString::fromUtf8(e.what()));
    }
}

void TRdSearchFm::excelClick()
{
    exportList();
}

void TRdSearchFm::topUpClick()
{
    // There is no check for an empty number here; the top-up dialog's own lookup then reports that
    // no reader was found.
    const QString reader = currentReader();
    registry_.open<TRdChongZhiFm>(WindowRegistry::Mode::Modal, [&] {
        auto* w = new TRdChongZhiFm(db_, state_, clock_, reader, this);
        onSignal(w, &TRdChongZhiFm::balanceChanged, this, &TRdSearchFm::refreshClick);
        return w;
    });
}

void TRdSearchFm::photoClick()
{
    const QString reader = currentReader();
    if (reader.isEmpty())
        return;
    QByteArray bmp;
    try {
        // The photo is read before any window opens, so a database error is shown without opening
        // the picture window.
        bmp = ReaderSearch(db_).photo(reader);
    } catch (const DbError& e) {
        Prompt::error(this, e.message());
        return;
    }
    registry_.open<TRdEditPicFm>(WindowRegistry::Mode::Modal, [&] { return new TRdEditPicFm(bmp, this); });
}

} // namespace shelvar
