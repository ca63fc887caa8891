#pragma once

#include <QMainWindow>

namespace shelvar {

class Db;
class WindowRegistry;
struct LoginState;

// The frame of all work after login.
class TMainFm : public QMainWindow {
    Q_OBJECT
public:
    TMainFm(Db& db, LoginState& state, WindowRegistry& registry, QWidget* parent = nullptr);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Db& db_;
    LoginState& state_;
    WindowRegistry& registry_;
};

} // namespace shelvar
