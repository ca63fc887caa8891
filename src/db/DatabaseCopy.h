#pragma once

// Moving a library from the embedded database to a server: every table of
// an SQLite database copied into an empty PostgreSQL database in one unit,
// then the row counts and the sums of the money columns compared.

#include "db/Money.h"

#include <QList>
#include <QString>
#include <functional>

namespace shelvar {

class Db;

struct TableCheck {
    QString table;
    qint64 sourceRows = 0;
    qint64 targetRows = 0;
    struct Sum {
        QString column;
        Money source;
        Money target;
    };
    QList<Sum> moneySums;
    bool equal() const;
};

struct CopyReport {
    QList<TableCheck> tables;
    qint64 rows = 0;
    bool equal() const;
    // One line a table: rows and money sums on both sides, and the verdict.
    QString text() const;
};

// Copies source (SQLite) into target (PostgreSQL). The target must hold no
// Shelvar tables: it gets the current shape and exactly the source's rows,
// keys included. All in one unit: on any failure the target is left empty
// and the error (DbError, with the table named) goes to the caller.
// progress(table, rows copied so far) is called now and then.
CopyReport copyDatabase(Db& source, Db& target, const std::function<void(const QString&, qint64)>& progress = {});

// Counts and money sums of both sides, table by table.
CopyReport compareDatabases(Db& source, Db& target);

} // namespace shelvar
