/*
 * Runs the desktop session: the login dialog first, then, once login succeeds, the maximized main
 * window. The application quits when the login is rejected or when the main window closes.
 */
#include "ui/main/Desktop.h"

#include "app/LoginUt.h"
#include "db/Clock.h"
#include "ui/main/MainUt.h"
#include "widgets/Application.h"
#include "widgets/WindowRegistry.h"

namespace shelvar {

int runDesktop(Application& app, const QString& settingsPath, const std::function<void(TLoginFm&)>& beforeShow)
{
    QApplication::setApplicationName(QStringLiteral("图书管理系统"));
    QApplication::setApplicationDisplayName(QStringLiteral("图书管理系统"));

    WindowRegistry registry;
    const Clock clock;
    TLoginFm login(settingsPath, registry);
    // The main window is owned here and lives until exec returns, so the lambda's captures by
    // reference stay valid.
    std::unique_ptr<TMainFm> mainWindow;
    login.onLoggedIn = [&](Db& db, LoginState& state) {
        mainWindow = std::make_unique<TMainFm>(db, state, registry, clock);
        QObject::connect(mainWindow.get(), &TMainFm::closed, &app, &QApplication::quit);
        mainWindow->showMaximized();
    };
    QObject::connect(&login, &QDialog::rejected, &app, &QApplication::quit);
    // The optional hook lets the caller adjust the login dialog before it appears.
    if (beforeShow)
        beforeShow(login);
    login.show();
    return app.exec();
}

} // namespace shelvar
