// Shelvar's desktop start-up, run as the program runs it (the same code and
// libraries, the login window on a given de.ini) and ended where the
// start-up benchmark stops its clock: "paint" at the login window's first
// paint, "names" once the administrators are listed.
// usage: shelvar-startup-probe DE_INI paint|names
#include "EndAtFirstPaint.h"

#include "app/LoginUt.h"
#include "ui/main/Desktop.h"
#include "widgets/Application.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QMetaObject>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace shelvar;

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[2], "paint") != 0 && std::strcmp(argv[2], "names") != 0)) {
        std::fprintf(stderr, "usage: shelvar-startup-probe DE_INI paint|names\n");
        return 2;
    }
    const bool atPaint = std::strcmp(argv[2], "paint") == 0;
    Application app(argc, argv);
    return runDesktop(app, QString::fromLocal8Bit(argv[1]), [atPaint](TLoginFm& login) {
        if (atPaint) {
            login.installEventFilter(new bench::EndAtFirstPaint(&login));
            return;
        }
        // The names are listed by the preparation the first paint queues; end once it has returned.
        QObject::connect(login.ComboBox1->model(), &QAbstractItemModel::rowsInserted, &login, [] {
            QMetaObject::invokeMethod(qApp, [] { std::_Exit(0); }, Qt::QueuedConnection);
        });
    });
}
