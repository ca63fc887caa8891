#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace shelvar::marc {

struct MarcField;

// One record in the ISO 2709 structure: leader (a book, "nam"), directory,
// the fields each ended by its terminator, the record terminator. Field text
// carries its subfield marks as U+001F. Text is GBK, or UTF-8 (leader
// position 9 "a") when utf8 is set.
QByteArray isoRecord(const QList<MarcField>& fields, bool utf8 = false);

// The same from each field's bytes as they are to be written (tag, bytes),
// leader position 9 given: "a" for UTF-8, " " for any other character set.
QByteArray isoRecordOfBytes(const QList<std::pair<QString, QByteArray>>& fields, char coding);

} // namespace shelvar::marc
