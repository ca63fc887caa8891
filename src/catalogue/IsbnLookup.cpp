/*
 * Builds the catalogue server's addresses, fetches pages from it and cuts a book's values out of a
 * result page. serverRoot reads the root from the settings file or falls back to the built-in one,
 * baseAddress and searchAddress add the search path and query, and fetch waits for the reply in a
 * local event loop. parse turns the page into GBK, finds each value by a label and then takes
 * bytes at fixed offsets after it, so a change in the page's layout leaves values empty or cut in
 * the wrong place.
 */
#include "catalogue/IsbnLookup.h"

#include "config/IniFile.h"
#include "config/LoginState.h"
#include "db/Gbk.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace shelvar {

namespace {

// The marker that ends the link address of a title or publication line.
const QByteArray kLinkMarker = "service_type=TAG\");";

// The GBK bytes of a UTF-8 literal, used to search for Chinese labels in the GBK page.
QByteArray g(const char* utf8)
{
    return gbk::encode(QString::fromUtf8(utf8));
}

QByteArray withoutBlanks(QByteArray s)
{
    // This also removes spaces inside the text, so titles and publishers come back with their
    // words run together.
    s.replace("&nbsp;", "");
    s.replace(" ", "");
    return s;
}

QString text(const QByteArray& gbkBytes)
{
    return gbk::decode(gbkBytes).trimmed();
}

qsizetype indexOfNoCase(const QByteArray& s, const QByteArray& what, qsizetype from = 0)
{
    return s.toLower().indexOf(what.toLower(), from);
}

} // namespace

QStringList LookupResult::logLines() const
{
    return {QStringLiteral("名称:     ") + 名称,     QStringLiteral("作者:     ") + 作者,
            QStringLiteral("分类号:   ") + 分类号,   QStringLiteral("出版地:   ") + 出版地,
            QStringLiteral("出版社:   ") + 出版社,   QStringLiteral("出版年:   ") + 出版年,
            QStringLiteral("价格:   ") + 价格,       QStringLiteral("页数:   ") + 页数,
            QStringLiteral("内容简介: ") + 内容简介, QStringLiteral(" ")};
}

marc::BookPreview LookupResult::preview() const
{
    marc::BookPreview b;
    b.名称 = 名称;
    b.作者 = 作者;
    b.分类号 = 分类号;
    b.出版地 = 出版地;
    b.出版社 = 出版社;
    b.出版时间 = 出版年;
    b.价格 = 价格;
    b.页数 = 页数;
    b.提要 = 内容简介;
    return b;
}

namespace IsbnLookup {

QString defaultServerRoot()
{
    return QStringLiteral("http://opac.nlc.cn");
}

QString serverRoot(const LoginState& state)
{
    if (state.settingsPath.isEmpty())
        return defaultServerRoot();
    IniFile ini(state.settingsPath);
    ini.load();
    const QString root = ini.value(QStringLiteral("part1"), QStringLiteral("OpacServer"), QString()).trimmed();
    // An empty or "0" OpacServer means the built-in root.
    return root.isEmpty() || root == QLatin1String("0") ? defaultServerRoot() : root;
}

QUrl baseAddress(const QString& serverRoot)
{
    QString root = serverRoot.trimmed();
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return QUrl(root + QStringLiteral("/F"));
}

QUrl searchAddress(const QString& serverRoot, const QString& isbn)
{
    // Percent-encoding keeps characters such as & or spaces in the ISBN from breaking the query
    // string.
    const QByteArray encoded = QUrl::toPercentEncoding(isbn.trimmed());
    return QUrl(baseAddress(serverRoot).toString() + QStringLiteral("?func=find-b&find_code=ISB&request=") +
                    QString::fromLatin1(encoded) + QStringLiteral("&local_base=NLC01"),
                QUrl::StrictMode);
}

QByteArray fetch(const QUrl& url, int timeoutMs)
{
    // An invalid address, such as one built from a root that is not a URL, returns empty without
    // sending a request.
    if (!url.isValid())
        return {};
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Internet Explorer 6.0"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Cache-Control", "no-cache");
    // The wait is bounded twice: by the transfer timeout and by the timer below, which ends the
    // loop even if the reply never finishes.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // A reply that has already finished needs no loop. ExcludeUserInputEvents keeps clicks and
    // keys from running handlers during the wait.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QByteArray body;
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
        body = reply->readAll();
    // abort stops a reply that the timer cut short, and deleteLater frees the reply after this
    // function returns.
    reply->abort();
    reply->deleteLater();
    return body;
}

QString formLink(const QByteArray& page)
{
    const QByteArray marker = "name=\"form2\"";
    // The link is the first quoted value after name="form2", so it is whichever attribute follows
    // that one in the tag.
    const qsizetype at = page.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype open = page.indexOf('"', at + marker.size());
    if (open < 0)
        return {};
    const qsizetype close = page.indexOf('"', open + 1);
    if (close < 0)
        return {};
    return QString::fromUtf8(page.mid(open + 1, close - open - 1));
}

LookupResult parse(const QByteArray& utf8Page)
{
    // Positions are counted in the GBK bytes of the page, as the catalogue's layout was measured.
    const QByteArray page = gbk::encode(QString::fromUtf8(utf8Page));
    LookupResult r;
    const QByteArray monograph = g("[专著]");

    // 名称 and 作者: the link text of the title line, "title [专著] / author".
    r.名称 = LookupResult::notFoundTitle();
    const qsizetype titleLabel = page.indexOf(g("题名与责任"));
    if (titleLabel >= 0) {
        const QByteArray region = page.mid(titleLabel + 1, titleLabel + 1 + 2000).trimmed();
        const qsizetype marker = region.indexOf(kLinkMarker);
        if (marker >= 0) {
            const qsizetype gt = region.indexOf('>', marker);
            const qsizetype lt = gt < 0 ? -1 : region.indexOf('<', gt + 1);
            const QByteArray link = withoutBlanks(gt < 0 ? QByteArray() : region.mid(gt + 1, lt < 0 ? -1 : lt - gt - 1));
            // The text before [专著] is the title. Without that marker 名称 ends up empty, which still
            // counts as found because it differs from notFoundTitle.
            const qsizetype m = link.indexOf(monograph);
            r.名称 = m < 0 ? QString() : text(link.left(m));

            const QByteArray a = withoutBlanks(region.mid(marker + 21, 500));
            const qsizetype am = a.indexOf(monograph);
            const qsizetype end = indexOfNoCase(a, "</A>");
            if (am >= 0 && end > am) {
                const qsizetype slash = a.indexOf('/', am);
                // The author starts after the first slash past [专著] when that slash comes before
                // </A>, and otherwise right after the marker. For example, "书名[专著]/张三著</A>" gives
                // 张三著.
                const qsizetype from = slash >= 0 && slash < end ? slash + 1 : am + monograph.size();
                r.作者 = text(a.mid(from, end - from));
            }
        }
    }

    // 内容简介: the cell after the label.
    const qsizetype summaryLabel = page.indexOf(g("内容提要"));
    if (summaryLabel >= 0) {
        // 8 skips the GBK bytes of the four-character label.
        const QByteArray s = page.mid(summaryLabel + 8, 1200);
        const qsizetype at = s.indexOf("align=left >");
        if (at >= 0) {
            const qsizetype end = indexOfNoCase(s, "</td>", at + 12);
            // 12 is the length of "align=left >". Without a closing </td>, the rest of the 1200
            // bytes is taken.
            r.内容简介 = text(s.mid(at + 12, end < 0 ? -1 : end - at - 12));
        }
    }

    // 分类号: the 12 bytes after its label.
    const qsizetype callNo = page.indexOf("CALL-NO:");
    if (callNo >= 0)
        r.分类号 = text(page.mid(callNo + 8, 12));

    // 页数: the text before "页" in the cell after the label.
    const qsizetype formLabel = page.indexOf(g("载体形态项"));
    if (formLabel >= 0) {
        // 10 is the GBK length of the five-character label.
        const QByteArray p = withoutBlanks(page.mid(formLabel + 10, 100));
        const qsizetype at = p.indexOf("align=left>");
        if (at >= 0) {
            const QByteArray cell = p.mid(at + 12, 100);
            const qsizetype ye = cell.indexOf(g("页"));
            r.页数 = ye < 0 ? QString() : text(cell.left(ye));
        }
    }

    // 价格: after "CNY", up to two places after the point.
    const qsizetype cny = page.indexOf("CNY");
    if (cny >= 0) {
        const QByteArray v = page.mid(cny + 3, 7);
        const qsizetype point = v.indexOf('.');
        // For example, with "CNY25.80元", v is "25.80" plus the two bytes of 元. The point is at 2,
        // so left(5) gives 25.80. With no point, only two bytes are kept.
        r.价格 = text(point < 0 ? v.left(2) : v.left(point + 3));
    }

    // 出版项: the link text "place:publisher,year".
    const qsizetype pubLabel = page.indexOf(g("出版项"));
    if (pubLabel >= 0) {
        // 6 skips the GBK bytes of the three-character label.
        const QByteArray l = withoutBlanks(page.mid(pubLabel + 6, 800).trimmed());
        const qsizetype marker = l.indexOf(kLinkMarker);
        if (marker >= 0) {
            QByteArray line = l.mid(marker + 21);
            line.chop(1);
            const qsizetype end = indexOfNoCase(line, "</A>");
            if (end >= 0)
                line = line.left(end);
            const qsizetype colon = line.indexOf(':');
            // The publisher ends at the first comma after the colon, and the year is the four
            // characters after the line's first comma. For example, "北京:中华书局,2005" gives 北京, 中华书局
            // and 2005.
            const qsizetype comma = line.indexOf(',', colon < 0 ? 0 : colon);
            r.出版地 = text(colon < 0 ? QByteArray() : line.left(colon));
            if (colon >= 0)
                r.出版社 = text(line.mid(colon + 1, comma < 0 ? -1 : comma - colon - 1));
            const qsizetype firstComma = line.indexOf(',');
            if (firstComma >= 0)
                r.出版年 = gbk::decode(line.mid(firstComma + 1)).left(4);
        }
    }
    return r;
}

} // namespace IsbnLookup

} // namespace shelvar
