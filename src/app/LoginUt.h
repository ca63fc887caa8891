#pragma once

#include "config/IniFile.h"
#include "config/LoginState.h"
#include "db/Db.h"

#include <QDialog>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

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

    // The preparation of the first show (run after the first paint): open the
    // database, check it, list names. The default-password pre-fill is then
    // checked on a worker thread after the next paint and fills the password
    // box when it is done, unless the operator typed first.
    void FormShow();
    // Waits for that check and applies it (the bench and tests; 确定 too).
    void waitForDefaultPasswordCheck();
    void Button1Click();

    QLabel* Label1;
    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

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
    bool formShown_ = false;
    QString unusable_; // why an open database cannot be used (a failed or refused upgrade)
    void startDefaultPasswordCheck();
    std::optional<QString> pendingCheck_; // 超级管理员's stored password, to check after the first paint
    void applyDefaultPasswordCheck();
    QPointer<QThread> passwordCheck_;
    std::shared_ptr<QString> passwordVerdict_; // written by the worker, read after it finished
};

} // namespace shelvar
