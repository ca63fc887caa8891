#include "db/Gbk.h"

#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>

namespace shelvar::gbk {

namespace {

// One conversion descriptor per direction and thread: opening one costs far
// more than converting a short text, and texts are converted by the million.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // False when a byte sequence cannot be converted.
    bool run(const QByteArray& in, QByteArray& out)
    {
        if (!ok())
            return false;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr); // a fresh shift state
        out.resize(in.size() * 4 + 16);
        char* src = const_cast<char*>(in.constData());
        size_t srcLeft = static_cast<size_t>(in.size());
        char* dst = out.data();
        size_t dstLeft = static_cast<size_t>(out.size());
        const size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
        if (r == static_cast<size_t>(-1))
            return false;
        out.resize(out.size() - static_cast<qsizetype>(dstLeft));
        return true;
    }

private:
    iconv_t cd_;
};

bool convert(const char* to, const char* from, const QByteArray& in, QByteArray& out)
{
    thread_local Converter toGbk("GBK", "UTF-8");
    thread_local Converter fromGbk("UTF-8", "GBK");
    if (qstrcmp(to, "GBK") == 0 && qstrcmp(from, "UTF-8") == 0)
        return toGbk.run(in, out);
    if (qstrcmp(to, "UTF-8") == 0 && qstrcmp(from, "GBK") == 0)
        return fromGbk.run(in, out);
    Converter other(to, from);
    return other.run(in, out);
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

bool isGb2312Text(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (p[i] < 0x80)
            continue;
        const unsigned char lead = p[i];
        const unsigned char trail = i + 1 < bytes.size() ? p[i + 1] : 0;
        const bool row = (lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7);
        if (!row || trail < 0xA1 || trail > 0xFE)
            return false;
        ++i;
    }
    return true;
}

namespace {

// How unlikely a decoding is to be the text someone wrote: every byte that
// does not decode costs 3; in a GBK reading, a character outside GB2312's
// symbols and common characters costs 2 (the GBK extension rows) or 1 (the
// rarer second level); in a UTF-8 reading, a character that is neither ASCII
// nor Chinese (Cyrillic, Latin-1 letters ...) costs 1. The settings files
// the system reads hold ASCII and Chinese, so the reading of the bytes that
// someone actually wrote costs least: GBK "小学" read as UTF-8 is "Сѧ"
// (cost 2, as GBK 0), while UTF-8 Chinese read as GBK falls into the
// extension rows and undecodable pairs.
bool isChineseLike(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x3000 && c <= 0x303F)
        || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x2000 && c <= 0x206F) || c == 0xB7;
}

int utf8Cost(const QByteArray& bytes)
{
    int cost = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
        if (len == 4 && b > 0xF4)
            len = 0;
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k)
            ok = (p[i + k] & 0xC0) == 0x80;
        if (!ok) {
            cost += 3;
            ++i;
            continue;
        }
        const QString one = QString::fromUtf8(bytes.mid(i, len));
        const char32_t c = one.size() == 1 ? one.at(0).unicode() : (one.size() == 2 ? QChar::surrogateToUcs4(one.at(0), one.at(1)) : 0xFFFD);
        if (c == 0xFFFD || (c >= 0xD800 && c <= 0xDFFF))
            cost += 3;
        else if (!isChineseLike(c))
            cost += 1;
        i += len;
    }
    return cost;
}

int gbkCost(const QByteArray& bytes)
{
    int cost = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    QByteArray out;
    for (qsizetype i = 0; i < n;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const unsigned char trail = i + 1 < n ? p[i + 1] : 0;
        const bool shape = lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
        if (!shape || !convert("UTF-8", "GBK", bytes.mid(i, 2), out) || out.isEmpty()) {
            cost += 3;
            ++i;
            continue;
        }
        const bool gb2312 = trail >= 0xA1 && ((lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7));
        if (!gb2312)
            cost += 2;
        else if (lead >= 0xD8)
            cost += 1;
        i += 2;
    }
    return cost;
}

} // namespace

QString decodeAuto(const QByteArray& bytes, bool* wasGbk)
{
    QByteArray body = bytes;
    const bool bom = body.startsWith("\xEF\xBB\xBF");
    while (body.startsWith("\xEF\xBB\xBF")) // a BOM says UTF-8; some editors write it twice
        body = body.mid(3);
    const bool gbk = !bom && gbkCost(body) < utf8Cost(body);
    if (wasGbk)
        *wasGbk = gbk;
    return gbk ? decode(body) : QString::fromUtf8(body);
}

} // namespace shelvar::gbk
