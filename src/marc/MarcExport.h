#pragma once

// Books written out as CNMARC records in the ISO 2709 structure: the fields
// the MARC import reads, so that an exported file reads back into the same
// values, and other systems (yaz-marcdump among them) read it too.

#include "marc/MarcRecords.h"

#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <functional>

namespace shelvar {
class Db;
}

namespace shelvar::marc {

// The CNMARC fields of one 图书 row (read by column name; missing or empty
// columns give no subfield, an empty field no field).
QList<MarcField> cnmarcFields(const QSqlRecord& book);

// Writes every row of the statement (a select over 图书) to path, GBK or
// UTF-8, one record after another. Returns the number of records; throws
// DbError for the statement and std::runtime_error when the file cannot be written.
qint64 exportBooks(Db& db, const QString& sql, const QVariantList& params, const QString& path, bool utf8,
                   const std::function<void(qint64)>& progress = {});

} // namespace shelvar::marc
