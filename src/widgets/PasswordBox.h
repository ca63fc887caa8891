#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shelvar {

// The password input box: caption, a word-wrapped prompt, one masked edit
// box pre-filled with the default (all selected), OK (default button, Enter)
// and Cancel (Esc). Laid out in dialog units of its 10-point font and centred
// on the screen. Built apart from PasswordBox() so that tests can fill it in
// and press its buttons without a blocking exec().
class PasswordBoxDialog : public QDialog {
    Q_OBJECT
public:
    // A null mask character shows the typed text as it is.
    PasswordBoxDialog(QWidget* parent, const QString& caption, const QString& prompt,
                      const QString& defaultText, QChar mask);

    QLabel* promptLabel() const { return label_; }
    QLineEdit* edit() const { return edit_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Pixels per dialog unit come from the font's average letter width (4
    // units) and its height (8 units).
    int dialogUnitsToPixelsX(int units) const;
    int dialogUnitsToPixelsY(int units) const;

private:
    void layOut();

    QLabel* label_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    int averageCharWidth_ = 0;
    int charHeight_ = 0;
};

struct PasswordBoxResult {
    bool accepted = false;
    QString text; // the typed text when accepted, else the default
};

// Shows the box modally and waits. When a scripted Prompt responder is
// installed (tests), the responder answers instead of the dialog.
PasswordBoxResult PasswordBox(QWidget* parent, const QString& caption, const QString& prompt,
                              const QString& defaultText, QChar mask = u'*');

} // namespace shelvar
