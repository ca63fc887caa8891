#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace shelvar::marc {

struct MarcField;

// Records in the ISO 2709 structure, one after another: leader (a book,
// "nam"), directory, the fields each ended by its terminator, the record
// terminator. Field text carries its subfield marks as U+001F. Text is GBK,
// or UTF-8 (leader position 9 "a") when utf8 is set. A record's text is
// converted in one piece, and the builder keeps its buffers from record to
// record, so that a million records cost no more than their bytes.
class IsoRecordBuilder {
public:
    explicit IsoRecordBuilder(bool utf8) : utf8_(utf8) {}
    // One field of the record being built; a tag of fewer than three
    // characters is padded with leading zeros.
    void add(QLatin1StringView tag, QStringView data);
    // Appends the record of the fields added since the last one to out.
    void appendTo(QByteArray& out);

private:
    QByteArray encoded(QStringView text) const;

    bool utf8_;
    QString text_;           // every field's data, each followed by its terminator
    QByteArray tags_;        // three bytes a field
    QList<qsizetype> ends_;  // where each field's text ends in text_
    QList<qsizetype> sizes_; // each field's converted length, terminator included
};

// One record of these fields.
QByteArray isoRecord(const QList<MarcField>& fields, bool utf8 = false);

// The same from each field's bytes as they are to be written (tag, bytes),
// leader position 9 given: "a" for UTF-8, " " for any other character set.
QByteArray isoRecordOfBytes(const QList<std::pair<QString, QByteArray>>& fields, char coding);

} // namespace shelvar::marc
