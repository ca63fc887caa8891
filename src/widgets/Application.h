#pragma once

#include <QApplication>

namespace shelvar {

// The application object of both programs and the tests. Handlers catch
// their own errors (runHandler); this is only the last net, which logs an
// error that escaped one instead of ending the program.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace shelvar
