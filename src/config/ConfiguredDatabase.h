#pragma once

#include "db/Db.h"

#include <QString>
#include <optional>

namespace shelvar {

// The database that de.ini names: the kind (key abc: "s" the PostgreSQL
// server, anything else the embedded SQLite file) decides which connection
// string counts and what it must name. A string this program cannot open
// (the old program's SQL Server or Access strings, an unknown provider, a
// string of the other kind) gives a problem text that says what is wrong and
// what to do, instead of being taken for a file name.
struct ConfiguredDatabase {
    std::optional<DbLocation> location; // set when the string names a database we can open
    QString problem;                    // set when the string is one we recognise as unusable

    static ConfiguredDatabase resolve(const QString& kind, const QString& connectionString);
};

} // namespace shelvar
