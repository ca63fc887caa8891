// shelvar-gen-db PATH [BOOKS [READERS [LOANS]]]: writes a new SQLite database
// filled with generated rows, for trying Shelvar on a large catalogue.
// shelvar-gen-db --cache BOOKS READERS LOANS: fills the benchmarks' cache with
// those sizes ahead of a run (and the server's, when SHELVAR_PG_HOST is set).
#include "BenchData.h"

#include "db/Db.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: shelvar-gen-db PATH [BOOKS [READERS [LOANS]]]\n");
        return 2;
    }
    if (QFile::exists(args[1])) {
        std::fprintf(stderr, "%s exists; nothing was written\n", qPrintable(args[1]));
        return 1;
    }
    if (args[1] == QStringLiteral("--cache") && args.size() == 5) {
        const shelvar::bench::Sizes sizes{args[2].toInt(), args[3].toInt(), args[4].toInt()};
        try {
            std::printf("%s\n", qPrintable(shelvar::bench::cachedDatabase(sizes)));
            if (qEnvironmentVariableIsSet("SHELVAR_PG_HOST"))
                std::printf("%s\n", qPrintable(shelvar::bench::cachedPostgres(sizes).value_or(shelvar::DbLocation{}).database));
        } catch (const shelvar::DbError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 1;
        }
        return 0;
    }
    shelvar::bench::Sizes sizes{100000, 10000, 200000};
    if (args.size() > 2) sizes.books = args[2].toInt();
    if (args.size() > 3) sizes.readers = args[3].toInt();
    if (args.size() > 4) sizes.loans = args[4].toInt();
    try {
        auto db = shelvar::Db::open(shelvar::DbLocation::sqlite(args[1]));
        shelvar::schema::create(*db);
        shelvar::bench::generate(*db, sizes);
    } catch (const shelvar::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("%s: %d books, %d readers, %d loans\n", qPrintable(args[1]), sizes.books, sizes.readers, sizes.loans);
    return 0;
}
