// A bare Qt program that shows the login window's shape and ends at its
// first paint: the whole-process baseline of the start-up benchmark.
#include "BareLoginWindow.h"
#include "EndAtFirstPaint.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog window;
    shelvar::bench::buildBareLoginWindow(window);
    window.installEventFilter(new shelvar::bench::EndAtFirstPaint(&window));
    window.show();
    return app.exec();
}
