#include "marc/MarcCharset.h"

#include "db/Gbk.h"

#include "marc/LibYaz.h"

namespace shelvar::marc {

namespace {

yaz_iconv_t openMarc8Decoder()
{
    try {
        return libyaz().yaz_iconv_open("UTF-8", "MARC8");
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

QString fromMarc8(const QByteArray& bytes)
{
    // One descriptor per thread: the search runs off the interface thread.
    thread_local const yaz_iconv_t cd = openMarc8Decoder();
    if (!cd)
        return gbk::decode(bytes);
    const auto yaz_iconv = libyaz().yaz_iconv;
    const auto yaz_iconv_error = libyaz().yaz_iconv_error;
    yaz_iconv(cd, nullptr, nullptr, nullptr, nullptr); // each field starts in the default sets
    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* to = out.data();
    size_t toLeft = size_t(out.size());
    QString text;
    while (inLeft > 0) {
        if (yaz_iconv(cd, &in, &inLeft, &to, &toLeft) != size_t(-1))
            break;
        if (yaz_iconv_error(cd) == YAZ_ICONV_E2BIG)
            break; // cannot happen: four bytes out per byte in
        // A byte that is no MARC-8: keep what came before, mark it and go on.
        text += QString::fromUtf8(out.constData(), to - out.constData()) + QChar(0xFFFD);
        to = out.data();
        toLeft = size_t(out.size());
        ++in;
        --inLeft;
    }
    yaz_iconv(cd, nullptr, nullptr, &to, &toLeft); // a combining mark left pending at the end
    text += QString::fromUtf8(out.constData(), to - out.constData());
    return text.normalized(QString::NormalizationForm_C);
}

} // namespace

std::optional<MarcCharset> charsetNamed(const QString& name)
{
    QString n = name.trimmed().toLower();
    n.remove(u'-');
    n.remove(u'_');
    if (n.isEmpty())
        return MarcCharset::Auto;
    if (n == QLatin1String("utf8"))
        return MarcCharset::Utf8;
    if (n == QLatin1String("gbk") || n == QLatin1String("gb2312"))
        return MarcCharset::Gbk;
    if (n == QLatin1String("marc8"))
        return MarcCharset::Marc8;
    return std::nullopt;
}

QString decodeField(const QByteArray& bytes, MarcCharset charset)
{
    switch (charset) {
    case MarcCharset::Marc8:
        return fromMarc8(bytes);
    case MarcCharset::Gbk:
        return gbk::decode(bytes);
    case MarcCharset::Utf8:
    case MarcCharset::Auto:
        break;
    }
    return QString::fromUtf8(bytes);
}

} // namespace shelvar::marc
