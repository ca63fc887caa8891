/*
 * Registers readers one after another. ReaderFields holds the entry, and 照片 loads a picture
 * through chooseReaderPhoto. 保存 passes the entry to ReaderRegistration and shows the message it
 * returns. Only "保存完毕" counts as success: it emits readerAdded and, with the checkbox ticked,
 * InitialData resets the form for the next reader. Any other message leaves the entry in place for
 * correction.
 */
#include "readers/RdAddUt.h"

#include "db/Db.h"
#include "readers/ReaderFields.h"
#include "readers/Readers.h"
#include "widgets/Prompt.h"
#include "widgets/FormHelpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar {

QByteArray chooseReaderPhoto(QWidget* parent)
{
    const auto path = Prompt::openFile(parent, QStringLiteral("照片"),
                                       QStringLiteral("图片 (*.bmp *.jpg *.jpeg *.png *.gif *.tif *.tiff *.webp);;所有文件 (*)"));
    // The dialog was cancelled: empty bytes, with no message.
    if (!path)
        return {};
    const Photo photo = loadReaderPhoto(*path);
    // A non-empty refusal means the file cannot be used. The reason is shown and empty bytes are
    // returned, so the caller keeps its current photo.
    if (!photo.refusal.isEmpty()) {
        Prompt::info(parent, photo.refusal);
        return {};
    }
    return photo.bmp;
}

TRdAddFm::TRdAddFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent)
    : QDialog(parent), db_(db), state_(state), clock_(clock)
{
    setObjectName(QStringLiteral("TRdAddFm"));
    setWindowTitle(QStringLiteral("读者添加"));
    fields = new ReaderFields(db, state, ReaderFields::Captions::Registration, this);
    CheckBox1 = new QCheckBox(QStringLiteral("保存后清空数据"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Ticked by default, so each saved reader leaves a fresh form.
    CheckBox1->setChecked(true);
    Button4 = namedButton("Button4", QStringLiteral("照片"), this);
    Button1 = namedButton("Button1", QStringLiteral("保存"), this);
    Button2 = namedButton("Button2", QStringLiteral("返回"), this);
    onSignal(Button1, &QPushButton::clicked, this, &TRdAddFm::Button1Click);
    onSignal(Button2, &QPushButton::clicked, this, &QDialog::close);
    onSignal(Button4, &QPushButton::clicked, this, &TRdAddFm::Button4Click);

    QHBoxLayout* buttons = buttonRow({Button4, Button1, Button2});
    // The checkbox goes at the row's left, before the buttons.
    buttons->insertWidget(0, CheckBox1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fields);
    layout->addLayout(buttons);
    // Runs last, once fields exists, so the first reader also starts from the initial entry.
    InitialData();
}

void TRdAddFm::InitialData()
{
    // initialReaderEntry is built from the clock, so its date-based defaults follow the clock's
    // time.
    fields->setEntry(initialReaderEntry(clock_));
    // A cleared form starts without a photograph: the last reader's picture
    // must not be stored with the next one.
    fields->setPhoto({});
    fields->Edit1->setFocus();
}

void TRdAddFm::Button4Click()
{
    const QByteArray bmp = chooseReaderPhoto(this);
    // Empty bytes mean cancelled or refused, and the photo already set is kept.
    if (!bmp.isEmpty())
        fields->setPhoto(bmp);
}

void TRdAddFm::Button1Click()
{
    QString message;
    try {
        message = ReaderRegistration(db_, state_, clock_).registerReader(fields->entry());
    } catch (const DbError& e) {
        Prompt::error(this, e.message());
        return;
    }
    Prompt::info(this, message);
    // Any message other than "保存完毕" is shown as information only: nothing is emitted and the form
    // keeps its data.
    if (message != QStringLiteral("保存完毕"))
        return;
    emit readerAdded();
    // With the box unticked, every entry stays, the photo included, ready for a similar reader.
    if (CheckBox1->isChecked())
        InitialData();
}

} // namespace shelvar
