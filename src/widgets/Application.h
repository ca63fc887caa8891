#pragma once

#include <QApplication>

namespace shelvar {

// The application object of both programs and the tests. A database error
// that a window does not handle itself is shown to the operator and ends only
// the handler that ran into it, never the program.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace shelvar
