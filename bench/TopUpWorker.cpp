// One desk of the top-up benchmark: tops up reader R1 by 1 yuan N times on
// the database named by the connection string, then exits; the exit code
// counts the top-ups that were not reported done.
#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "readers/Readers.h"

#include <QCoreApplication>
#include <cstdio>

using namespace shelvar;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CONNECTION-STRING COUNT\n", argv[0]);
        return 255;
    }
    const auto location = DbLocation::parse(QString::fromUtf8(argv[1]));
    const int count = QByteArray(argv[2]).toInt();
    if (!location || count <= 0)
        return 255;
    try {
        auto db = Db::open(*location);
        LoginState state;
        state.currentAdmin = QStringLiteral("bench");
        const Clock clock;
        int missed = 0;
        for (int i = 0; i < count; ++i)
            if (!ReaderAccount(*db, state, clock).topUp(QStringLiteral("R1"), QStringLiteral("1"), false, {}).done)
                ++missed;
        return std::min(missed, 254);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 255;
    }
}
