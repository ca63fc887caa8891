/*
 * Binds the libpq calls into one function-local static on first use and hands out that same table
 * afterwards.
 */
#include "db/LibPq.h"

#include "db/Db.h"
#include "db/LateLibrary.h"

namespace shelvar {

const LibPq& libpq()
{
    try {
        // If loading throws, the static stays uninitialized, so a later call tries to load again.
        // Each failure reaches the caller as a DbError prefixed "libpq: ".
        static const LibPq bound = [] {
            LateLibrary lib("pq", 5);
            return LibPq{
                SHELVAR_LATE_BIND(lib, PQstatus),
                SHELVAR_LATE_BIND(lib, PQerrorMessage),
                SHELVAR_LATE_BIND(lib, PQexec),
                SHELVAR_LATE_BIND(lib, PQresultStatus),
                SHELVAR_LATE_BIND(lib, PQclear),
                SHELVAR_LATE_BIND(lib, PQputCopyData),
                SHELVAR_LATE_BIND(lib, PQputCopyEnd),
                SHELVAR_LATE_BIND(lib, PQgetResult),
            };
        }();
        return bound;
    } catch (const std::runtime_error& e) {
        throw DbError(QStringLiteral("libpq: ") + QString::fromStdString(e.what()));
    }
}

} // namespace shelvar
