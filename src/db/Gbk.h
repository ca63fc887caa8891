#pragma once

#include <QByteArray>
#include <QString>

namespace shelvar::gbk {

// GBK bytes of a text; a character GBK cannot hold becomes "?".
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);
bool isUtf8(const QByteArray& bytes);
// Every byte from 0x80 up pairs into one GB2312 character (symbols and the
// two levels of common characters): Chinese text in GBK, and not the
// single-byte letters and marks of Western character sets.
bool isGb2312Text(const QByteArray& bytes);
// Files written by the old program are GBK, ours may be UTF-8: leading BOMs
// are dropped, and of the two readings the one that looks like written text
// (ASCII and Chinese, every byte decoded) wins; UTF-8 on a tie.
QString decodeAuto(const QByteArray& bytes, bool* wasGbk = nullptr);

} // namespace shelvar::gbk
