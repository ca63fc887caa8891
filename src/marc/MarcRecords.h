#pragma once

// Bibliographic records in the ISO 2709 exchange structure (or MARCXML), with
// CNMARC or MARC 21 tags: split out of a file, parsed (leader, directory, data
// fields) and reduced to the thirteen values a book is catalogued from.

#include "marc/MarcCharset.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace shelvar::marc {

// One data field: its tag and its text, the subfield marks kept as U+001F.
struct MarcField {
    QString tag;
    QString data;
    // The subfield's text: from its mark up to the next mark or the field's end;
    // empty when the field has no such subfield.
    QString subfield(QChar code) const;
};

// The thirteen values of the preview, in the preview list's column order.
struct BookPreview {
    QString 名称, 作者, isbn, 价格, 出版地, 出版社, 出版时间, 页数, 尺寸, 附件, 分类号, 分类名, 提要;
    QStringList values() const;
    static QStringList captions();
};

// A record that could not be read, with its line (or position) in the file.
struct SkippedRecord {
    qint64 line = 0;
    QString reason;
};

struct MarcFile {
    QList<BookPreview> books;
    QList<SkippedRecord> skipped;
};

// The records of a file's bytes: each ends where its leader's length says
// (a line break inside its text stays), or else at the next line break (CR,
// LF or CR LF) or record terminator, so files with a record a line and files
// without line breaks read alike. Empty lines are no records.
struct RawRecord {
    qint64 line = 0; // 1-based
    QByteArray bytes;
};
QList<RawRecord> splitRecords(const QByteArray& file);

// The fields of one record, or the reason it cannot be read (a short leader,
// lengths that are not decimal, a base address beyond the record, a
// directory that is not a whole number of entries). With Auto, text is
// UTF-8 when the leader says so (position 9 "a") or the bytes are valid
// UTF-8; otherwise a MARC 21 record is MARC-8 unless its bytes read as
// Chinese in GBK, and a CNMARC record is GBK.
struct ParsedRecord {
    QList<MarcField> fields;
    QString error;
};
ParsedRecord parseRecord(const QByteArray& record, MarcCharset charset = MarcCharset::Auto);

// The fields of the first record of a MARCXML document (MARC 21 "slim"
// or its UNIMARC twin): control fields as their text, data fields as their
// two indicators and their subfields, as in ISO 2709.
ParsedRecord parseMarcXml(const QByteArray& xml);

// MARC 21 when the record has a 245 title and no CNMARC 200; CNMARC otherwise.
enum class MarcFormat { Cnmarc, Marc21 };
MarcFormat formatOf(const QStringList& tags);
MarcFormat formatOf(const QList<MarcField>& fields);

// The preview of a record's fields through its format's mapping table: for
// each column the first rule of the table that finds a value gives it, and of
// a repeated tag the last occurrence with a value; names that add up (the
// MARC 21 authors) are joined with "; ".
BookPreview previewOf(const QList<MarcField>& fields);

// Every record of a file's bytes: the readable ones as previews, the others listed.
MarcFile readMarc(const QByteArray& file);

} // namespace shelvar::marc
