#include "db/Gbk.h"

#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>

namespace shelvar::gbk {

namespace {

// Converts with iconv; returns false when a byte sequence cannot be converted.
bool convert(const char* to, const char* from, const QByteArray& in, QByteArray& out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char* dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        return false;
    out.resize(out.size() - static_cast<qsizetype>(dstLeft));
    return true;
}

} // namespace

QByteArray encode(const QString& text)
{
    QByteArray out;
    if (convert("GBK", "UTF-8", text.toUtf8(), out))
        return out;
    // Character by character, so that one foreign character costs one "?".
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QByteArray one;
        if (convert("GBK", "UTF-8", text.mid(i, len).toUtf8(), one))
            out += one;
        else
            out += '?';
        i += len - 1;
    }
    return out;
}

QString decode(const QByteArray& bytes)
{
    QByteArray out;
    if (convert("UTF-8", "GBK", bytes, out))
        return QString::fromUtf8(out);
    QString text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            text += QChar(b);
            continue;
        }
        QByteArray pair = bytes.mid(i, 2);
        if (pair.size() == 2 && convert("UTF-8", "GBK", pair, out)) {
            text += QString::fromUtf8(out);
            ++i;
        } else {
            text += QChar(0xFFFD);
        }
    }
    return text;
}

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString s = decoder.decode(bytes);
    return !decoder.hasError();
}

QString decodeAuto(const QByteArray& bytes, bool* wasGbk)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.mid(3);
    const bool utf8 = isUtf8(body);
    if (wasGbk)
        *wasGbk = !utf8;
    return utf8 ? QString::fromUtf8(body) : decode(body);
}

} // namespace shelvar::gbk
