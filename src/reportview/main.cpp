/*
 * Starts the report viewer: creates the application, shows the drop window and runs the event
 * loop.
 */
#include "reportview/Form1Ut.h"
#include "widgets/Application.h"

int main(int argc, char* argv[])
{
    shelvar::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("reportview"));
    shelvar::TForm1 window;
    window.show();
    return app.exec();
}
