#pragma once

// Books written out as CNMARC records in the ISO 2709 structure: the fields
// the MARC import reads, so that an exported file reads back into the same
// values, and other systems (yaz-marcdump among them) read it too.

#include "marc/MarcRecords.h"

#include <QString>
#include <QVariantList>
#include <functional>

namespace shelvar {
class Db;
}

namespace shelvar::marc {

// Writes every row of the statement (a select of 图书's rows, all columns)
// to path, in its order, GBK or UTF-8, one record after another: 001 the
// 编号, 010 the ISBN (or 条形码) and price, 200 title and author, 210
// publisher and date, 215 pages and attachment, 330 summary, 606 category,
// 690 class number; an empty column gives no subfield, an empty field no
// field. Returns the number of records; throws DbError for the statement and
// std::runtime_error when the file cannot be written.
qint64 exportBooks(Db& db, const QString& sql, const QVariantList& params, const QString& path, bool utf8,
                   const std::function<void(qint64)>& progress = {});

} // namespace shelvar::marc
