#pragma once

#include <QString>
#include <functional>

namespace shelvar {

class Application;
class TLoginFm;

// The desktop program once the command line asked for no tool: the login
// window on the settings file given, then the main window until it closes.
// beforeShow sees the login window just before it is shown.
int runDesktop(Application& app, const QString& settingsPath, const std::function<void(TLoginFm&)>& beforeShow = {});

} // namespace shelvar
