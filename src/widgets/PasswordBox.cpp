/*
 * Builds a fixed-size modal password dialog laid out in dialog units taken from its own font, and
 * a PasswordBox function that lets an installed Prompt responder answer instead of the dialog. The
 * constructor creates every widget before calling layOut, which reads the label's text and the
 * edit box's size hint. On cancel, the result carries the default text.
 */
#include "widgets/PasswordBox.h"

#include "widgets/Prompt.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

namespace shelvar {

namespace {

// QLineEdit takes its password character from the style; this one gives the caller's.
class MaskCharacterStyle : public QProxyStyle {
public:
    explicit MaskCharacterStyle(QChar mask) : mask_(mask) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Returns the caller's mask character as the password character.
        if (hint == SH_LineEdit_PasswordCharacter)
            return mask_.unicode();
        // A delay of zero masks each character at once, rather than showing the last one typed.
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar mask_;
};

// The most characters the edit box accepts.
constexpr int kMaxLength = 255;

} // namespace

PasswordBoxDialog::PasswordBoxDialog(QWidget* parent, const QString& caption, const QString& prompt,
                                     const QString& defaultText, QChar mask)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordBox"));
    setWindowTitle(caption);
    QFont dialogFont = font();
    dialogFont.setPointSize(10);
    setFont(dialogFont);

    const QFontMetrics metrics(dialogFont);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The advance of 52 letters divided by 26 is twice the average width, and (x + 1) / 2 rounds
    // it. For example, 364 gives 14, then 15, then 7.
    averageCharWidth_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    charHeight_ = metrics.height();

    label_ = new QLabel(prompt, this);
    label_->setObjectName(QStringLiteral("Prompt"));
    label_->setWordWrap(true);

    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("Edit"));
    edit_->setAccessibleName(prompt);
    label_->setBuddy(edit_);
    edit_->setMaxLength(kMaxLength);
    // A null mask keeps the normal echo mode, so the text shows as typed.
    if (!mask.isNull()) {
        // Parented to the dialog, which deletes it after the edit box.
        auto* style = new MaskCharacterStyle(mask);
        style->setParent(this);
        edit_->setStyle(style);
        edit_->setEchoMode(QLineEdit::Password);
    }
    edit_->setText(defaultText);
    edit_->selectAll();

    // The platform's own captions for OK and Cancel.
    const QDialogButtonBox standard(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The temporary button box serves only to read the captions and is gone when the constructor
    // ends.
    ok_ = new QPushButton(standard.button(QDialogButtonBox::Ok)->text(), this);
    ok_->setObjectName(QStringLiteral("OK"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(standard.button(QDialogButtonBox::Cancel)->text(), this);
    cancel_->setObjectName(QStringLiteral("Cancel"));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    layOut();
    edit_->setFocus();
}

int PasswordBoxDialog::dialogUnitsToPixelsX(int units) const
{
    // With an average width of 7, 8 units give 14 pixels and 164 units give 287 pixels.
    return qRound(double(units) * averageCharWidth_ / 4.0);
}

int PasswordBoxDialog::dialogUnitsToPixelsY(int units) const
{
    return qRound(double(units) * charHeight_ / 8.0);
}

void PasswordBoxDialog::layOut()
{
    const int margin = dialogUnitsToPixelsX(8);
    const int maxLabelWidth = dialogUnitsToPixelsX(164);
    // The label is as wide as its text, at most 164 units, and wraps beyond that.
    const QRect text = QFontMetrics(font()).boundingRect(QRect(0, 0, maxLabelWidth, 100000),
                                                         Qt::TextWordWrap, label_->text());
    label_->setGeometry(margin, dialogUnitsToPixelsY(8), std::min(text.width(), maxLabelWidth),
                        text.height());

    // bottom() is top + height - 1, hence the + 1, then a 5-pixel gap.
    const int editTop = label_->geometry().bottom() + 1 + 5;
    edit_->setGeometry(margin, editTop, maxLabelWidth, edit_->sizeHint().height());

    const int buttonTop = edit_->geometry().bottom() + 1 + 15;
    const int buttonWidth = dialogUnitsToPixelsX(50);
    const int buttonHeight = dialogUnitsToPixelsY(14);
    ok_->setGeometry(dialogUnitsToPixelsX(38), buttonTop, buttonWidth, buttonHeight);
    cancel_->setGeometry(dialogUnitsToPixelsX(92), buttonTop, buttonWidth, buttonHeight);

    // The dialog's width is 180 units, and its height ends 13 pixels below the buttons.
    setFixedSize(dialogUnitsToPixelsX(180), buttonTop + buttonHeight + 13);

    // The dialog is centred on the parent's screen, or on the primary screen when there is no
    // parent. With no screen at all, it stays where it is.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

PasswordBoxResult PasswordBox(QWidget* parent, const QString& caption, const QString& prompt,
                              const QString& defaultText, QChar mask)
{
    // Prompt has no getter for its responder: take it out and put it back.
    Prompt::Responder* responder = Prompt::setResponder(nullptr);
    Prompt::setResponder(responder);
    if (responder) {
        const std::optional<QString> answer = responder->text(caption, prompt, defaultText, true);
        // A responder that returns nothing counts as cancel and gives back the default text.
        return answer ? PasswordBoxResult{true, *answer} : PasswordBoxResult{false, defaultText};
    }

    PasswordBoxDialog dialog(parent, caption, prompt, defaultText, mask);
    // The text is read while the dialog still exists, before it leaves scope.
    if (dialog.exec() == QDialog::Accepted)
        return {true, dialog.edit()->text()};
    return {false, defaultText};
}

} // namespace shelvar
