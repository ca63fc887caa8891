#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>

class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace shelvar {

class Clock;
class Db;
class TShouFeiFm;
class WindowRegistry;
struct LoginState;

// The frame of all work after login: menus, tool bar, background picture and
// status bar. Commands the administrator may not use are disabled when the
// window opens; the administrator-only ones answer with a message instead.
class TMainFm : public QMainWindow {
    Q_OBJECT
public:
    TMainFm(Db& db, LoginState& state, WindowRegistry& registry, const Clock& clock, QWidget* parent = nullptr);
    ~TMainFm() override;

    // A menu or tool-bar command by its object name ("N28", "ToolButton1").
    QAction* command(const QString& objectName) const;
    QMenu* menu(const QString& objectName) const;

    // Opens the overdue list (tests put a stand-in here). The reminder calls
    // it when the main window first comes up and whenever the program becomes
    // active again, never because the list itself was closed.
    std::function<QWidget*()> openOverdueList;
    void remindOverdue();

    QToolBar* ToolBar1;
    QLabel* Label1;
    QLabel* Label2;
    QMdiArea* mdiArea;
    QLabel* StatusPanel1;
    QLabel* StatusPanel2;
    QLabel* StatusPanel3;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    using Handler = std::function<void()>;
    QAction* addCommand(QMenu* menu, const char* name, const QString& caption, Handler handler);
    QAction* addToolButton(const char* name, const QString& caption, QAction* menuCommand);
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void applyLoginState();
    bool confirmExit();
    // Runs handler only with qxadmin; otherwise shows message.
    Handler adminOnly(const QString& message, Handler handler);

    Db& db_;
    LoginState& state_;
    WindowRegistry& registry_;
    const Clock& clock_;
    QPointer<TShouFeiFm> chargeWindow_;
    bool exitConfirmed_ = false;
    bool firstShow_ = true;
    QPointer<QWidget> overdueList_;
};

} // namespace shelvar
