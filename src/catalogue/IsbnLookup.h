#pragma once

// The online ISBN lookup: a page of the national library's public catalogue
// fetched over HTTP and the book's data cut out of it. The page's layout is
// the catalogue's: the markers below are where its values stand.

#include "marc/MarcRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace shelvar {

class LoginState;

struct LookupResult {
    QString 名称, 作者, 分类号, 出版地, 出版社, 出版年, 价格, 页数, 内容简介;
    bool found() const { return 名称 != notFoundTitle(); }
    static QString notFoundTitle() { return QStringLiteral("没有找到名称!"); }
    // The log lines of one lookup, the last holding one blank.
    QStringList logLines() const;
    // The values as a catalogue record, for the entry window.
    marc::BookPreview preview() const;
};

namespace IsbnLookup {

// The catalogue server's root: de.ini [part1] OpacServer, or the national library's.
QString serverRoot(const LoginState& state);
QString defaultServerRoot();
// The root + "/F": the search page.
QUrl baseAddress(const QString& serverRoot);
// The search for an ISBN (trimmed, percent-encoded).
QUrl searchAddress(const QString& serverRoot, const QString& isbn);

// Fetches a page: user agent "Internet Explorer 6.0", never from a cache.
// Empty when the server cannot be reached, answers with an error or takes
// longer than timeoutMs.
QByteArray fetch(const QUrl& url, int timeoutMs = 10000);

// The link of the page's form2 form (the entry page), or empty without one.
QString formLink(const QByteArray& page);

// The book's values cut out of a result page sent in UTF-8.
LookupResult parse(const QByteArray& utf8Page);

} // namespace IsbnLookup

} // namespace shelvar
