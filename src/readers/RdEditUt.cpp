/*
 * An editor for one existing reader, plus a window that shows the reader's photo large. The
 * constructor builds the shared ReaderFields form and adds the registration date and three
 * read-only rows below it. It fills them all from the stored row, then saves what the boxes now
 * show in loaded_ and loadedRegistered_. Saving passes that snapshot, the current entries and the
 * number the dialog opened with to updateReader. The stored row is therefore found by its old
 * number even after the number box has been changed.
 */
#include "readers/RdEditUt.h"

#include "db/Db.h"
#include "db/Money.h"
#include "readers/RdAddUt.h"
#include "readers/ReaderFields.h"
#include "readers/Readers.h"
#include "widgets/Prompt.h"
#include "widgets/WindowRegistry.h"
#include "widgets/FormHelpers.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar {

namespace {

// Builds a line edit that displays a value but cannot be edited; it is used for the counts, state
// and balance.
QLineEdit* readOnly(const QString& text, QWidget* parent)
{
    auto* e = new QLineEdit(text, parent);
    e->setReadOnly(true);
    return e;
}

} // namespace

TRdEditFm::TRdEditFm(Db& db, const LoginState& loginState, WindowRegistry& registry, const QString& readerNo,
                     QWidget* parent)
    : QDialog(parent), db_(db), registry_(registry), originalNo_(readerNo)
{
    setObjectName(QStringLiteral("TRdEditFm"));
    setWindowTitle(QStringLiteral("读者编辑"));
    fields = new ReaderFields(db, loginState, ReaderFields::Captions::Editor, this);
    // When no reader has this number, the row is empty: the boxes stay blank, but the snapshot
    // below is still taken from them.
    const auto row = readerRow(db, readerNo);
    registered = new QDateTimeEdit(this);
    registered->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    registered->setCalendarPopup(true);
    // The earliest allowed moment stands for "no date". It is displayed blank through the special
    // value text, and registeredShown turns it back into an invalid QDateTime.
    registered->setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    registered->setSpecialValueText(QStringLiteral(" ")); // a reader registered without a date keeps none
    loans = readOnly(row ? row->value(QStringLiteral("累计借阅次数")).toString() : QString(), this);
    state = readOnly(row ? row->value(QStringLiteral("状态")).toString() : QString(), this);
    balance = readOnly(row ? Money::fromVariant(row->value(QStringLiteral("卡内金额"))).toString() : QString(), this);
    fields->addRow(QStringLiteral("登记日期"), registered);
    fields->addRow(QStringLiteral("借阅次数"), loans);
    fields->addRow(QStringLiteral("状态"), state);
    fields->addRow(QStringLiteral("卡内金额"), balance);
    if (row) {
        const ReaderEntry e = readerEntryOf(*row);
        fields->setEntry(e);
        fields->setPhoto(e.photo);
        const QDateTime when = Db::toDateTime(row->value(QStringLiteral("登记日期")));
        // A stored date that is missing or unreadable is shown as the blank minimum.
        registered->setDateTime(when.isValid() ? when : registered->minimumDateTime());
    }
    // Read back from the boxes, so that a value the boxes show differently
    // (a date's seconds, a photo converted on loading) counts as untouched.
    loaded_ = fields->entry();
    loaded_.photo = fields->photo();
    loadedRegistered_ = registeredShown();

    Button1 = namedButton("Button1", QStringLiteral("保存"), this);
    Button2 = namedButton("Button2", QStringLiteral("取消"), this);
    Button3 = namedButton("Button3", QStringLiteral("放大"), this);
    Button4 = namedButton("Button4", QStringLiteral("更改照片"), this);
    onSignal(Button1, &QPushButton::clicked, this, &TRdEditFm::Button1Click);
    onSignal(Button2, &QPushButton::clicked, this, &QDialog::close);
    onSignal(Button3, &QPushButton::clicked, this, &TRdEditFm::Button3Click);
    onSignal(Button4, &QPushButton::clicked, this, &TRdEditFm::Button4Click);
    // Each insert at position 0 goes to the front, so the row reads Button4, Button3, then
    // whatever buttonRow put in.
    QHBoxLayout* buttons = buttonRow({Button1, Button2});
    buttons->insertWidget(0, Button3);
    buttons->insertWidget(0, Button4);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fields);
    layout->addLayout(buttons);
}

void TRdEditFm::Button1Click()
{
    const ReaderEntry e = fields->entry();
    // The three required fields count as empty when they hold only spaces.
    if (e.number.trimmed().isEmpty() || e.name.trimmed().isEmpty() || e.category.trimmed().isEmpty()) {
        Prompt::info(this, QStringLiteral("字体加重的项目必须填写!"));
        return;
    }
    try {
        ReaderEntry changed = e;
        changed.photo = fields->photo();
        // The reader is matched by originalNo_. Both snapshots go along, so untouched fields are
        // not written back.
        updateReader(db_, originalNo_, loaded_, loadedRegistered_, changed, registeredShown());
    } catch (const DbError& err) {
        Prompt::error(this, err.message()); // the window stays open with the entries
        return;
    }
    // Sends the number as now typed, which may be new, so the list can find the reader again after
    // a renumbering.
    emit readerChanged(e.number);
    close();
}

QDateTime TRdEditFm::registeredShown() const
{
    // Reverses the blank convention: the minimum moment becomes an invalid QDateTime, meaning no
    // registration date.
    return registered->dateTime() == registered->minimumDateTime() ? QDateTime() : registered->dateTime();
}

void TRdEditFm::Button3Click()
{
    // Shows the photo now in the form, including one changed but not yet saved.
    const QByteArray bmp = fields->photo();
    registry_.open<TRdEditPicFm>(WindowRegistry::Mode::Modal, [&] { return new TRdEditPicFm(bmp, this); });
}

void TRdEditFm::Button4Click()
{
    // An empty result leaves the current photo in place.
    const QByteArray bmp = chooseReaderPhoto(this);
    if (!bmp.isEmpty())
        fields->setPhoto(bmp);
}

TRdEditPicFm::TRdEditPicFm(const QByteArray& bmp, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TRdEditPicFm"));
    setWindowTitle(QStringLiteral("Pic"));
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("Image1"));
    picture_->setScaledContents(true);
    QPixmap pixmap;
    pixmap.loadFromData(bmp);
    picture_->setPixmap(pixmap);
    // With this starting size, resizeEvent gives the picture 480 by 600, leaving 40 pixels below
    // it.
    resize(480, 640);
}

void TRdEditPicFm::mousePressEvent(QMouseEvent*)
{
    // A press anywhere in the window closes it.
    close();
}

void TRdEditPicFm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The picture fills the full width and all but the bottom 40 pixels; std::max keeps the height
    // from going negative in a very short window.
    picture_->setGeometry(0, 0, width(), std::max(0, height() - 40));
}

} // namespace shelvar
