#pragma once

// The character sets MARC records arrive in: UTF-8, GBK (Chinese CNMARC and
// many Chinese MARC 21 records) and MARC-8 (MARC 21 records whose leader
// position 9 is blank).

#include <QByteArray>
#include <QString>
#include <optional>

namespace shelvar::marc {

enum class MarcCharset { Auto, Utf8, Gbk, Marc8 };

// "utf-8", "gbk" or "marc-8" (case and the hyphen do not matter); an empty
// name is Auto; nothing for any other name.
std::optional<MarcCharset> charsetNamed(const QString& name);

// The text of one field's bytes in a known character set (not Auto). MARC-8
// starts each field in its default sets (ASCII and ANSEL) and writes a
// combining mark before its letter; the text comes out composed ("é").
// A byte that does not decode becomes U+FFFD.
QString decodeField(const QByteArray& bytes, MarcCharset charset);

} // namespace shelvar::marc
