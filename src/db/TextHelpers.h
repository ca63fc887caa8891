#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QVariantList>

namespace shelvar {

// The quote that encloses text values in a statement shown to the operator:
// the apostrophe on the server ("s"), the double quote on the embedded
// database ("a"), nothing for any other kind.
QString SqlQuote(const QString& dbKind);
// The delimiter of date values in such a statement: the apostrophe ("s"), "#" ("a").
QString SqlDateDelim(const QString& dbKind);
// A statement with its bound values written in, for showing it to the operator
// (never for running it): text in SqlQuote, dates in SqlDateDelim.
QString SqlWithValues(const QString& sql, const QVariantList& values, const QString& dbKind);

// The 10-digit ISBN of a 13-digit one ("978-7-5102-8046-3" gives "751028046x");
// empty while fewer than 12 characters are typed or one of characters 4-12 is no digit.
QString Isbn13To10(const QString& isbn13);
// The 13-digit ISBN of a 10-digit one: "978", the first nine characters and the
// EAN check digit; without check digit when those are not all digits.
QString Isbn10To13(const QString& isbn10);

// The upper-case pinyin initial of one two-byte GB2312 character, or a blank.
QChar PinyinInitial(unsigned char first, unsigned char second);
// The pinyin initials of a name: its GBK bytes taken two at a time from the
// start, each pair through PinyinInitial, blanks at both ends removed. A
// single-byte character shifts the pairing of what follows, as stored py
// values of existing catalogues expect.
QString MakePy(const QString& name);

} // namespace shelvar
