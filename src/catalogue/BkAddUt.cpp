/*
 * Lets an operator enter new book records box after box and store them through BookEntry. The
 * constructor builds the boxes and the grid, then filters Enter on every line edit, every combo
 * box and the title, so each box can run its own lookup before focus moves on. FormShow resets the
 * window and fills the pick lists. record and setRecord carry a BookRecord out of the boxes and
 * back into them; duplicate barcodes and found catalogue records both come in through setRecord.
 * Button1Click saves one or more copies, reports each outcome, may print labels, then clears the
 * form and advances the automatic number, while the two search windows are built on first use and
 * shown beside this one.
 */
#include "catalogue/BkAddUt.h"
#include "catalogue/MyNetTmUt.h"
#include "catalogue/ZSearchUt.h"

#include "config/LoginState.h"
#include "catalogue/BookLabel.h"
#include "catalogue/FormBoxes.h"
#include "db/Db.h"
#include "db/TextHelpers.h"
#include "report/ReportOutput.h"
#include "widgets/FormHelpers.h"
#include "widgets/InputFilters.h"
#include "widgets/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar {

namespace {

// True only for a key press of Return or keypad Enter; the matching release returns false, so one
// Enter is handled only once.
bool isEnter(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// Every box gets an object name, which Button1Click later uses to find the box that a refused save
// points at.
TBkAddFm::TBkAddFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent)
    : QDialog(parent), db_(db), state_(state), clock_(clock)
{
    setObjectName(QStringLiteral("TBkAddFm"));
    setWindowTitle(QStringLiteral("添加图书---字体加重的项必须填写"));

    // Boxes in the order of the form, which is also the order Enter walks.
    Edit1 = namedEdit("Edit1", this);
    Edit3 = namedEdit("Edit3", this);
    Edit2 = namedMemo("Edit2", this, 48);
    ComboBox4 = namedCombo("ComboBox4", this);
    ComboBox3 = namedCombo("ComboBox3", this);
    ComboBox1 = namedCombo("ComboBox1", this);
    ComboBox2 = namedCombo("ComboBox2", this);
    Edit5 = namedEdit("Edit5", this);
    Edit6 = namedEdit("Edit6", this);
    allowDigitsOnly(Edit6);
    Edit16 = namedEdit("Edit16", this);
    Edit8 = namedEdit("Edit8", this);
    Edit9 = namedEdit("Edit9", this);
    Edit7 = namedEdit("Edit7", this);
    allowDecimalOnly(Edit7);
    ComboBox9 = namedCombo("ComboBox9", this);
    ComboBox8 = namedCombo("ComboBox8", this);
    ComboBox5 = namedCombo("ComboBox5", this);
    ComboBox11 = namedCombo("ComboBox11", this);
    Memo1 = namedMemo("Memo1", this, 60);
    Edit4 = namedEdit("Edit4", this);
    Edit18 = namedEdit("Edit18", this);
    allowDigitsOnly(Edit18);
    Edit10 = namedEdit("Edit10", this);
    Edit21 = namedEdit("Edit21", this);
    ComboBox6 = namedCombo("ComboBox6", this);
    ComboBox7 = namedCombo("ComboBox7", this);
    Edit11 = namedEdit("Edit11", this);
    Edit12 = namedEdit("Edit12", this);
    Edit13 = namedEdit("Edit13", this);
    // Disabled, so it takes no typing and is skipped when focus moves on; the title's textChanged
    // handler below fills it.
    Edit13->setEnabled(false);
    ComboBox10 = namedCombo("ComboBox10", this);
    Edit17 = namedEdit("Edit17", this);
    ComboBox12 = namedCombo("ComboBox12", this);

    auto* grid = new QGridLayout;
    int cell = 0;
    // Places a caption and its box in the next free cell, two cells to a grid row. Each cell holds
    // a caption column and a box column, so c is 0 or 2. A span-2 box starts a new row and
    // stretches over columns 1 to 3. For example, Edit1 takes cell 0 (row 0, column 0) and Edit3
    // takes cell 1 (row 0, column 2). Edit2 then goes to row 1 across columns 1 to 3 and leaves
    // cell at 4. The caption label is returned so it can be retitled later.
    auto row = [&](const QString& caption, QWidget* box, bool bold = false, int span = 1) {
        QLabel* label = captionOf(box, caption, bold);
        if (span == 2 && cell % 2)
            ++cell;
        const int r = cell / 2, c = (cell % 2) * 2;
        grid->addWidget(label, r, c);
        grid->addWidget(box, r, c + 1, 1, span == 2 ? 3 : 1);
        cell += span;
        return label;
    };
    row(QStringLiteral("图书编号"), Edit1, true);
    row(QStringLiteral("条形码"), Edit3, true);
    row(QStringLiteral("书名"), Edit2, true, 2);
    row(QStringLiteral("存放位置"), ComboBox4);
    row(QStringLiteral("出版社"), ComboBox3);
    row(QStringLiteral("分类"), ComboBox1);
    row(QStringLiteral("二级分类"), ComboBox2);
    row(QStringLiteral("分类号"), Edit5);
    row(QStringLiteral("数量"), Edit6, true);
    row(QStringLiteral("页数"), Edit16);
    row(QStringLiteral("作者"), Edit8);
    row(QStringLiteral("译者"), Edit9);
    row(QStringLiteral("价格"), Edit7);
    row(QStringLiteral("状态"), ComboBox9);
    row(QStringLiteral("物品级别"), ComboBox8);
    row(QStringLiteral("币种"), ComboBox5);
    // The captions that come from the login state are kept in Label1 to Label3, so FormShow can
    // set them again.
    Label2 = row(state_.a2, ComboBox11);
    row(QStringLiteral("简介"), Memo1, false, 2);
    row(QStringLiteral("索书号"), Edit4);
    row(QStringLiteral("种次号"), Edit18);
    row(QStringLiteral("ISBN"), Edit10);
    row(QStringLiteral("出版时间"), Edit21);
    Label1 = row(state_.a1, ComboBox6);
    row(QStringLiteral("附件"), ComboBox7);
    row(QStringLiteral("版次"), Edit11);
    row(QStringLiteral("电子文档"), Edit12);
    row(QStringLiteral("拼音"), Edit13);
    row(QStringLiteral("来源"), ComboBox10);
    Label17 = row(QStringLiteral("捐赠人"), Edit17);
    Label3 = row(state_.a3, ComboBox12);
    // The donor caption and box stay hidden until ComboBox10Change sees a donation as the source.
    Label17->setVisible(false);
    Edit17->setVisible(false);

    CheckBox1 = new QCheckBox(QStringLiteral("保存后清空数据"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Checked by default, so a fully successful save clears the boxes through InitialData.
    CheckBox1->setChecked(true);
    CheckBox2 = new QCheckBox(QStringLiteral("自动编号"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3 = new QCheckBox(QStringLiteral("打印标签"), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox4 = new QCheckBox(QStringLiteral("录入多册(数量)"), this);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    Edit19 = namedEdit("Edit19", this);
    allowDigitsOnly(Edit19);
    // Edit19 and Edit20 have no caption in the grid; their accessible names come from the check
    // box and the separator label.
    Edit19->setAccessibleName(CheckBox4->text());
    Edit19->setMaximumWidth(60);
    Edit20 = namedEdit("Edit20", this);
    Edit20->setMaximumWidth(40);
    auto* separatorLabel = new QLabel(QStringLiteral("间隔字符"), this);
    separatorLabel->setBuddy(Edit20);
    Edit20->setAccessibleName(separatorLabel->text());

    // Shown only while 自动编号 is checked. Button3, or Enter in Edit15, starts numbering with Edit14
    // as the prefix and Edit15 as the start value, which default to A and 1.
    GroupBox1 = new QGroupBox(QStringLiteral("自动编号--先输入前缀再输入起始值"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Edit14 = namedEdit("Edit14", GroupBox1);
    Edit15 = namedEdit("Edit15", GroupBox1);
    allowDecimalOnly(Edit15);
    Button3 = namedButton("Button3", QStringLiteral("使用自动编号"), this, &TBkAddFm::Button3Click);
    auto* prefixLabel = new QLabel(QStringLiteral("前缀"), GroupBox1);
    prefixLabel->setBuddy(Edit14);
    Edit14->setAccessibleName(prefixLabel->text());
    auto* startLabel = new QLabel(QStringLiteral("起始值"), GroupBox1);
    startLabel->setBuddy(Edit15);
    Edit15->setAccessibleName(startLabel->text());
    auto* groupRow = new QHBoxLayout(GroupBox1);
    groupRow->addWidget(prefixLabel);
    groupRow->addWidget(Edit14);
    groupRow->addWidget(startLabel);
    groupRow->addWidget(Edit15);
    groupRow->addWidget(Button3);
    GroupBox1->setVisible(false);
    Edit14->setText(QStringLiteral("A"));
    Edit15->setText(QStringLiteral("1"));

    Button1 = namedButton("Button1", QStringLiteral("保存"), this, &TBkAddFm::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("关闭"), this, &TBkAddFm::Button2Click);
    Button4 = namedButton("Button4", QStringLiteral("ok"), this, &TBkAddFm::Button4Click);
    Button4->setToolTip(QStringLiteral("联网录入: 按条形码(ISBN)到国家图书馆联机目录查找"));
    Button5 = namedButton("Button5", QStringLiteral("联机编目"), this, &TBkAddFm::Button5Click);
    Button5->setToolTip(QStringLiteral("按ISBN、题名或著者到 de.ini [Z3950] 所列的书目服务器(Z39.50/SRU)检索, 选中的记录写入本窗口"));

    auto* options = new QHBoxLayout;
    options->addWidget(CheckBox1);
    options->addWidget(CheckBox2);
    options->addWidget(CheckBox3);
    options->addWidget(CheckBox4);
    options->addWidget(Edit19);
    options->addWidget(separatorLabel);
    options->addWidget(Edit20);
    options->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(options);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttonRow({Button4, Button5, Button1, Button2}));

    // Every change to the title, whether typed or written by setRecord, recomputes the pinyin box
    // from it.
    connect(Edit2, &QPlainTextEdit::textChanged, this, [this] { Edit13->setText(MakePy(Edit2->toPlainText())); });
    onSignal(ComboBox10, &QComboBox::currentTextChanged, this, &TBkAddFm::ComboBox10Change);
    onSignal(CheckBox2, &QCheckBox::toggled, this, &TBkAddFm::CheckBox2Click);
    onClick(Edit1, [this] { Edit1->selectAll(); });
    onClick(Edit12, [this] { runHandler(this, [this] { Edit12Click(); }); });
    // The filter goes on every line edit and combo box child, including those in GroupBox1 and the
    // line edits inside combo boxes, and on the title. The summary memo is left out, so Enter
    // still breaks lines there.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || w == Edit2)
            w->installEventFilter(this);

    // Runs once here: it fills the pick lists and starts the automatic number, copy count and
    // separator from their defaults.
    FormShow();
}

bool TBkAddFm::eventFilter(QObject* watched, QEvent* event)
{
    // Every key release in the barcode box, not only Enter, runs the barcode-to-ISBN conversion;
    // returning false lets the release reach the box as usual.
    if (watched == Edit3 && event->type() == QEvent::KeyRelease) {
        runHandler(this, [this] { Edit3KeyUp(); });
        return false;
    }
    if (!isEnter(event))
        return QDialog::eventFilter(watched, event);
    // The line edit inside a combo box passes its keys to the combo box.
    if (qobject_cast<QLineEdit*>(watched) && qobject_cast<QComboBox*>(watched->parent()))
        return false;
    // Handlers run before focus moves, so a lookup fills its boxes first. Any other filtered box
    // runs nothing and only moves focus, and Enter in Edit19 or Edit20 saves.
    runHandler(this, [&] {
        if (watched == Edit5)
            ShengChengSsh();
        else if (watched == Edit3)
            Edit3KeyPress();
        else if (watched == Edit10)
            Edit10KeyPress();
        else if (watched == Edit15)
            Button3Click();
        else if (watched == Edit19 || watched == Edit20)
            Button1Click();
    });
    // Enter moves on to the next box, as Tab does.
    if (watched != Edit19 && watched != Edit20)
        focusNextChild();
    // Consuming Enter keeps it from the box itself, so the title memo gets no line break and a
    // line edit emits no returnPressed.
    return true;
}

// Resets the window for a fresh entry: captions from the login state, automatic numbering back to
// its default, copy count empty, separator '.', number box empty.
void TBkAddFm::FormShow()
{
    Label1->setText(state_.a1);
    Label2->setText(state_.a2);
    Label3->setText(state_.a3);
    ComboBox6->setAccessibleName(state_.a1);
    ComboBox11->setAccessibleName(state_.a2);
    ComboBox12->setAccessibleName(state_.a3);
    move(20, y());
    resize(572, height());

    autoNumber_ = AutoNumber();
    Edit19->clear();
    Edit20->setText(QStringLiteral("."));
    Edit1->clear();
    // Clearing a combo box empties both its list and its text, so every list below starts from
    // nothing.
    for (QComboBox* c : findChildren<QComboBox*>())
        c->clear();
    // InitialData must come before the pick lists because it empties ComboBox11 and ComboBox12; in
    // the other order the a2 and a3 lists would stay empty.
    InitialData();

    fillPickLists(db_, {
        {ComboBox1, "分类", "名称"},      {ComboBox2, "二级分类", "名称"},   {ComboBox3, "出版社名", "出版社名"},
        {ComboBox4, "存放位置", "存放位置名"}, {ComboBox5, "币种", "币种"},   {ComboBox7, "附件名", "附件名"},
        {ComboBox8, "物品级别", "名称"},  {ComboBox6, "a1", "名称"},       {ComboBox11, "a2", "名称"},
        {ComboBox12, "a3", "名称"},
    });
    // 状态 and 来源 take fixed lists instead of lists from the database.
    fillPickList(ComboBox9, {QStringLiteral("正常"), QStringLiteral("不外借")});
    fillPickList(ComboBox10, {QStringLiteral("购买"), QStringLiteral("捐赠")});
}

// Writes a cleared record into every box but keeps whatever Edit1 holds, and puts focus there for
// the next entry.
void TBkAddFm::InitialData()
{
    Edit1->setFocus();
    BookRecord cleared = clearedBookRecord();
    cleared.number = Edit1->text();
    setRecord(cleared);
    // The a2 and a3 boxes lose their lists too, until the window opens again.
    ComboBox11->clear();
    ComboBox12->clear();
}

// Reads each box exactly as shown; nothing is trimmed or checked here.
BookRecord TBkAddFm::record() const
{
    BookRecord b;
    b.number = Edit1->text();
    b.barcode = Edit3->text();
    b.title = Edit2->toPlainText();
    b.place = ComboBox4->currentText();
    b.publisher = ComboBox3->currentText();
    b.category = ComboBox1->currentText();
    b.category2 = ComboBox2->currentText();
    b.classNo = Edit5->text();
    b.copies = Edit6->text();
    b.pages = Edit16->text();
    b.author = Edit8->text();
    b.translator = Edit9->text();
    b.price = Edit7->text();
    b.state = ComboBox9->currentText();
    b.level = ComboBox8->currentText();
    b.currency = ComboBox5->currentText();
    b.a2 = ComboBox11->currentText();
    b.summary = Memo1->toPlainText();
    b.callNumber = Edit4->text();
    b.zch = Edit18->text();
    b.isbn = Edit10->text();
    b.published = Edit21->text();
    b.a1 = ComboBox6->currentText();
    b.attachment = ComboBox7->currentText();
    b.edition = Edit11->text();
    b.document = Edit12->text();
    b.py = Edit13->text();
    b.source = ComboBox10->currentText();
    b.donor = Edit17->text();
    b.a3 = ComboBox12->currentText();
    return b;
}

// Writes every field, blank ones included, so the given record fully replaces what the boxes held;
// combo boxes get edit text, not a list choice.
void TBkAddFm::setRecord(const BookRecord& b)
{
    Edit1->setText(b.number);
    Edit3->setText(b.barcode);
    Edit2->setPlainText(b.title);
    ComboBox4->setEditText(b.place);
    ComboBox3->setEditText(b.publisher);
    ComboBox1->setEditText(b.category);
    ComboBox2->setEditText(b.category2);
    Edit5->setText(b.classNo);
    Edit6->setText(b.copies);
    Edit16->setText(b.pages);
    Edit8->setText(b.author);
    Edit9->setText(b.translator);
    Edit7->setText(b.price);
    ComboBox9->setEditText(b.state);
    ComboBox8->setEditText(b.level);
    ComboBox5->setEditText(b.currency);
    ComboBox11->setEditText(b.a2);
    Memo1->setPlainText(b.summary);
    Edit4->setText(b.callNumber);
    Edit18->setText(b.zch);
    Edit10->setText(b.isbn);
    Edit21->setText(b.published);
    ComboBox6->setEditText(b.a1);
    ComboBox7->setEditText(b.attachment);
    Edit11->setText(b.edition);
    Edit12->setText(b.document);
    Edit13->setText(b.py); // after the title, whose change computed it
    ComboBox10->setEditText(b.source);
    Edit17->setText(b.donor);
    ComboBox12->setEditText(b.a3);
}

// Asks BookEntry for the next call number of the class number in Edit5. When none comes back, both
// boxes keep their text; otherwise Edit18 gets zch as a decimal number.
void TBkAddFm::ShengChengSsh()
{
    const auto next = BookEntry(db_, state_, clock_).nextCallNumber(Edit5->text());
    if (!next)
        return;
    Edit4->setText(next->callNumber);
    Edit18->setText(QString::number(next->zch));
}

// When the barcode yields a publisher, its ISBN and name fill the ISBN and publisher boxes;
// otherwise nothing changes.
void TBkAddFm::BarCodeFindPub()
{
    if (const auto p = BookEntry(db_, state_, clock_).publisherOf(Edit3->text())) {
        Edit10->setText(p->isbn);
        ComboBox3->setEditText(p->name);
    }
}

void TBkAddFm::Edit3KeyPress()
{
    BarCodeFindPub();
    // The duplicate-barcode check runs only when BcCc is "1", and only after the publisher lookup.
    if (state_.BcCc == QLatin1String("1")) {
        if (const auto existing = BookEntry(db_, state_, clock_).bookWithBarcode(Edit3->text())) {
            Prompt::info(this, QStringLiteral("提示:数据库中已经有该条码!"));
            if (state_.添加图书时条码重复自动显示数据) {
                // Everything but the barcode itself; the number comes along
                // too, so the operator must give the new copy its own.
                BookRecord copy = *existing;
                copy.barcode = Edit3->text();
                setRecord(copy);
            }
        }
    }
    // The release of the Enter key converts the barcode last, over what the
    // publisher lookup put into the ISBN box.
    Edit3KeyUp();
}

// Runs only when isbnZhuanHuan is "1". A barcode that isbnOfBarcode cannot turn into an ISBN
// leaves the ISBN box alone.
void TBkAddFm::Edit3KeyUp()
{
    if (state_.isbnZhuanHuan != QLatin1String("1"))
        return;
    if (const auto isbn = BookEntry::isbnOfBarcode(Edit3->text()))
        Edit10->setText(*isbn);
}

// The reverse of Edit3KeyUp: on Enter in the ISBN box, under the same setting, the barcode box
// gets the converted ISBN.
void TBkAddFm::Edit10KeyPress()
{
    if (state_.isbnZhuanHuan != QLatin1String("1"))
        return;
    if (const auto barcode = BookEntry::barcodeOfIsbn(Edit10->text()))
        Edit3->setText(*barcode);
}

// A cancelled file dialog leaves the path box as it was.
void TBkAddFm::Edit12Click()
{
    if (const auto path = Prompt::openFile(this, QStringLiteral("电子文档"), QStringLiteral("所有文件 (*)")))
        Edit12->setText(*path);
}

void TBkAddFm::ComboBox10Change()
{
    // The source is trimmed before comparing, so spaces around 捐赠 still count as a donation.
    const bool donated = ComboBox10->currentText().trimmed() == QStringLiteral("捐赠");
    Label17->setVisible(donated);
    Edit17->setVisible(donated);
    // Leaving donation empties the donor, so record() carries no donor for a book that was not
    // donated.
    if (!donated)
        Edit17->clear();
}

void TBkAddFm::CheckBox2Click()
{
    GroupBox1->setVisible(CheckBox2->isChecked());
}

void TBkAddFm::Button3Click()
{
    // AutoNumber::start returns an empty string when it accepts the prefix and start value, and
    // the refusal text otherwise; after a refusal, focus returns to the start value for
    // correction.
    const QString refusal = autoNumber_.start(Edit14->text(), Edit15->text());
    if (!refusal.isEmpty()) {
        Prompt::warn(this, refusal);
        Edit15->setFocus();
        Edit15->selectAll();
        return;
    }
    // On success the number box shows the first automatic number.
    Edit1->setText(autoNumber_.current());
}

void TBkAddFm::Button1Click()
{
    const BookRecord book = record();
    // Saves the boxes as one record, or as several copies when 录入多册 is checked, with the count
    // from Edit19 and the separator from Edit20.
    const SaveResult result = BookEntry(db_, state_, clock_)
                                  .save(book, {CheckBox4->isChecked(), Edit19->text(), Edit20->text()});
    // The separator comes back from the save and is written into Edit20 even when the save is
    // refused.
    Edit20->setText(result.separator);
    if (result.refused()) {
        // Only the required-fields refusal also beeps.
        if (result.refusal == BookEntry::requiredText())
            QApplication::beep();
        Prompt::warn(this, result.refusal);
        // The refusal may name a box by object name; an empty name moves no focus.
        if (QWidget* box = findChild<QWidget*>(result.focus); box && !result.focus.isEmpty())
            box->setFocus();
        return;
    }
    const QList<CopyOutcome> stored = result.stored();
    // Each stored copy whose renumbered text is not empty shows it in its own message.
    for (const CopyOutcome& c : stored)
        if (!c.renumbered.isEmpty())
            Prompt::info(this, c.renumbered);
    if (!stored.isEmpty()) {
        // The boxes show the call number the last stored record took.
        Edit4->setText(stored.last().callNumber);
        Edit18->setText(stored.last().zch);
        // Other lists are told to reload whenever at least one copy was stored, even if later
        // copies failed.
        emit booksAdded();
        // Labels cover only the copies that were stored.
        if (CheckBox3->isChecked())
            printLabels(stored, book);
    }
    if (!result.allStored()) {
        // Nothing is cleared and the automatic number stays: the operator
        // corrects the record and saves again.
        Prompt::warn(this, result.message());
        return;
    }
    // Only a full success gets here: it is reported, the form is cleared if asked, and then the
    // advanced automatic number replaces the number InitialData kept.
    Prompt::info(this, result.message());
    if (CheckBox1->isChecked())
        InitialData();
    if (CheckBox2->isChecked()) {
        autoNumber_.advance();
        Edit1->setText(autoNumber_.current());
    }
}

// One label per stored copy. Title, class number and barcode come from the saved record, trimmed;
// number and call number come from that copy's outcome.
void TBkAddFm::printLabels(const QList<CopyOutcome>& stored, const BookRecord& book)
{
    QList<BookLabel> labels;
    for (const CopyOutcome& c : stored)
        labels << BookLabel{book.title.trimmed(), c.number, c.callNumber, book.classNo.trimmed(), book.barcode.trimmed()};
    try {
        // If building the labels throws, the error is shown and no preview opens, and lastLabels_
        // keeps the labels of the previous print.
        lastLabels_ = bookLabels(labels);
    } catch (const std::exception& e) {
        Prompt::error(this, QString::fromUtf8(e.what()));
        return;
    }
    showReportPreview(this, lastLabels_, QStringLiteral("图书标签"));
}

void TBkAddFm::Button2Click()
{
    close();
}

} // namespace shelvar

namespace shelvar {

void TBkAddFm::takeCatalogueRecord(const marc::BookPreview& found)
{
    // The found record is merged with what the boxes hold now, and the merged record is written
    // back over every box.
    setRecord(withCatalogueRecord(record(), found));
}

void TBkAddFm::showBeside(QDialog* window)
{
    // One window of each kind, beside this one and closed with it.
    window->setWindowModality(Qt::NonModal);
    // UniqueConnection keeps repeated clicks from adding another close call for the same window.
    connect(this, &QDialog::finished, window, &QWidget::close, Qt::UniqueConnection);
    window->show();
    window->raise();
}

void TBkAddFm::Button4Click()
{
    // Built on the first click. The QPointer becomes null if the window is destroyed, and the next
    // click then builds a new one.
    if (!lookup_)
        lookup_ = new TMyNetTmFm(this, IsbnLookup::serverRoot(state_), this);
    showBeside(lookup_);
}

void TBkAddFm::Button5Click()
{
    if (!copySearch_) {
        // Problems reading the targets are shown as a warning, but the search window is still
        // built with whatever targets were read.
        const CopyTargets targets = copyTargets(state_.settingsPath);
        if (!targets.errors.isEmpty())
            Prompt::warn(this, targets.errors.join(u'\n'));
        copySearch_ = new TZSearchFm(this, targets.targets, this);
    }
    showBeside(copySearch_);
}

} // namespace shelvar
