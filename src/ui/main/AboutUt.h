#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace shelvar {

struct LoginState;

// The About box: the system's name, introduction, contacts and database kind.
class TAboutFm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutFm(const LoginState& state, QWidget* parent = nullptr);

    QLabel* softname;
    QPlainTextEdit* Memo;
    QLabel* tel;
    QLabel* web;
    QLabel* company;
    QLabel* dbKind;
    QPushButton* Button1;
};

} // namespace shelvar
