#pragma once

#include "config/IniFile.h"
#include "config/LoginState.h"
#include "db/Db.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shelvar {

class WindowRegistry;

// The login window: reads de.ini when created, opens the configured database
// when first shown, lists the administrators and logs one in. It owns the
// shared connection and LoginState for the whole run.
class TLoginFm : public QDialog {
    Q_OBJECT
public:
    TLoginFm(const QString& settingsPath, WindowRegistry& registry, QWidget* parent = nullptr);
    ~TLoginFm() override;

    // Called after a successful login; the login window is hidden first.
    std::function<void(Db&, LoginState&)> onLoggedIn;

    LoginState& state() { return state_; }
    Db* db() { return db_.get(); }

    // The preparation of the first show: open the database, check it, list names.
    void FormShow();
    void Button1Click();

    QLabel* Label1;
    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Opening {
        enum Outcome { Ready, NeedsSettings, Unusable } outcome;
        QString message; // what to tell the operator instead of the plain connection failure
    };
    Opening openConfiguredDatabase();

    WindowRegistry& registry_;
    IniFile ini_;
    LoginState state_;
    std::unique_ptr<Db> db_;
    bool prepared_ = false;
    QString unusable_; // why an open database cannot be used (a failed or refused upgrade)
};

} // namespace shelvar
