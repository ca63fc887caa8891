#pragma once

#include <QByteArray>
#include <QString>

namespace shelvar::gbk {

// GBK bytes of a text; a character GBK cannot hold becomes "?".
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);
bool isUtf8(const QByteArray& bytes);
// Files written by the old program are GBK, ours may be UTF-8: leading BOMs
// are dropped, and of the two readings the one that looks like written text
// (ASCII and Chinese, every byte decoded) wins; UTF-8 on a tie.
QString decodeAuto(const QByteArray& bytes, bool* wasGbk = nullptr);

} // namespace shelvar::gbk
