/*
 * Reads the copy-cataloguing targets from the Z3950 section of a settings file and searches one of
 * them through the YAZ ZOOM API, returning the hit count and parsed MARC previews. parseTarget
 * turns each entry into a CopyTarget or an error text, and copyTargets gathers both.
 * CopyCatalogue::search sets the connection options from the target and connects. It then sends a
 * prefix query over Z39.50 or a CQL query over SRU, fetches up to maxRecords records and parses
 * each one as ISO 2709 or MARCXML, counting those it cannot read. All steps share one deadline.
 */
#include "catalogue/CopyCatalogue.h"

#include "config/IniFile.h"
#include "marc/LibYaz.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <memory>

namespace shelvar {

namespace {

// Lets unique_ptr release each ZOOM handle with its matching destroy call. In search the handles
// are declared as options, connection, query, result set, so they are destroyed in reverse order
// and the options outlive the connection built from them.
struct ZoomDeleter {
    void operator()(ZOOM_connection_p* c) const { libyaz().ZOOM_connection_destroy(c); }
    void operator()(ZOOM_query_p* q) const { libyaz().ZOOM_query_destroy(q); }
    void operator()(ZOOM_resultset_p* r) const { libyaz().ZOOM_resultset_destroy(r); }
    void operator()(ZOOM_options_p* o) const { libyaz().ZOOM_options_destroy(o); }
};
template <typename T>
using Zoom = std::unique_ptr<T, ZoomDeleter>;

// A term in double quotes, its backslashes and quotes escaped, as both
// query languages write it.
QString quoted(QString term)
{
    // Whitespace is collapsed first. For example, the term a "b" becomes "a \"b\"", with the inner
    // quotes escaped.
    term = term.simplified();
    term.replace(u'\\', QStringLiteral("\\\\"));
    term.replace(u'"', QStringLiteral("\\\""));
    return u'"' + term + u'"';
}

} // namespace

QString CopyTarget::address() const
{
    const QString hostPort = host + u':' + QString::number(port) + u'/' + database;
    return sru ? QStringLiteral("http://") + hostPort : hostPort;
}

TargetLine parseTarget(const QString& name, const QString& line)
{
    // host:port/database, with http:// for SRU; the port may be left out (210, or 80 for SRU).
    static const QRegularExpression address(
        QStringLiteral("^(http://)?([^:/;\\s]+)(?::([0-9]{1,5}))?/([^;\\s]+)$"), QRegularExpression::CaseInsensitiveOption);
    TargetLine out;
    // An entry has up to three ;-separated parts: the address, the record syntax and the character
    // set.
    const QStringList parts = line.split(u';');
    const QRegularExpressionMatch m = address.match(parts.value(0).trimmed());
    const int port = m.captured(3).toInt();
    // Refuses an address that does not match, a port above 65535, or an explicit port of 0. A port
    // left out reads as 0 here and takes the default below.
    if (!m.hasMatch() || port > 65535 || (!m.captured(3).isEmpty() && port == 0)) {
        out.error = QStringLiteral("[%1] %2=%3: 地址应写成 主机:端口/数据库 (SRU 为 http://主机:端口/数据库)")
                        .arg(targetSection(), name, line);
        return out;
    }
    CopyTarget t;
    t.name = name;
    t.sru = !m.captured(1).isEmpty();
    t.host = m.captured(2);
    t.port = port ? port : (t.sru ? 80 : 210);
    t.database = m.captured(4);
    // cnmarc and unimarc select UNIMARC records; blank, marc21 or usmarc keep MARC21; any other
    // value is an error.
    const QString syntax = parts.value(1).trimmed().toLower();
    if (syntax == QLatin1String("cnmarc") || syntax == QLatin1String("unimarc"))
        t.cnmarc = true;
    else if (!syntax.isEmpty() && syntax != QLatin1String("marc21") && syntax != QLatin1String("usmarc")) {
        out.error = QStringLiteral("[%1] %2=%3: 记录格式应为 marc21 或 cnmarc").arg(targetSection(), name, line);
        return out;
    }
    const std::optional<marc::MarcCharset> charset = marc::charsetNamed(parts.value(2));
    // The charset part is handed to charsetNamed as it stands. An unknown name, or a fourth part,
    // refuses the entry.
    if (!charset || parts.size() > 3) {
        out.error = QStringLiteral("[%1] %2=%3: 字符集应为 utf-8、gbk 或 marc-8").arg(targetSection(), name, line);
        return out;
    }
    t.charset = *charset;
    out.target = t;
    return out;
}

QString targetSection()
{
    return QStringLiteral("Z3950");
}

CopyTargets copyTargets(const QString& settingsPath)
{
    CopyTargets out;
    // With no settings file there are no targets and no errors.
    if (settingsPath.isEmpty())
        return out;
    const IniFile ini(settingsPath);
    // Entries are parsed independently, so a bad line only adds an error and the other lines still
    // become targets.
    for (const auto& [name, line] : ini.entries(targetSection())) {
        const TargetLine t = parseTarget(name, line);
        if (t.target)
            out.targets << *t.target;
        else
            out.errors << t.error;
    }
    return out;
}

QString CopyCatalogue::prefixQuery(SearchField field, const QString& term)
{
    // Picks the use attribute by field: one value for ISBN, one for title, and the remaining one
    // for every other field.
    const char* use = field == SearchField::Isbn ? "7" : field == SearchField::Title ? "4" : "1003";
    return QStringLiteral("@attr 1=%1 ").arg(QLatin1String(use)) + quoted(term);
}

QString CopyCatalogue::cqlQuery(SearchField field, const QString& term)
{
    // The CQL index follows the same three-way choice: bath.isbn, dc.title, and otherwise
    // dc.creator.
    const char* index = field == SearchField::Isbn ? "bath.isbn" : field == SearchField::Title ? "dc.title" : "dc.creator";
    return QLatin1String(index) + u'=' + quoted(term);
}

QString CopyCatalogue::noAnswerText() const
{
    // The timeout is shown in whole seconds, rounded up; for example, 1500 ms reads as 2 seconds.
    return QStringLiteral("检索目标 %1 (%2) 在 %3 秒内没有回应, 请稍后再试或换一个检索目标。")
        .arg(target_.name, target_.address())
        .arg((timeoutMs_ + 999) / 1000);
}

CopySearch CopyCatalogue::search(SearchField field, const QString& term, int maxRecords) const
{
    CopySearch out;
    const LibYaz* loaded = nullptr;
    try {
        // A YAZ library that cannot be loaded is reported as the search's error instead of letting
        // the exception propagate.
        loaded = &libyaz();
    } catch (const std::runtime_error& e) {
        out.error = QStringLiteral("联机编目要用的 YAZ 库载入不了: ") + QString::fromStdString(e.what());
        return out;
    }
    const LibYaz& yaz = *loaded;
    const Zoom<ZOOM_options_p> options(yaz.ZOOM_options_create());
    auto set = [&options, &yaz](const char* key, const QString& value) {
        yaz.ZOOM_options_set(options.get(), key, value.toUtf8().constData());
    };
    // One deadline for the whole search: each step may wait only what is left of it.
    QElapsedTimer clock;
    clock.start();
    // Writes the remaining time into the timeout option, rounded up to whole seconds and at least
    // 1, and reports whether any time is left. For example, 2300 ms left sets 3; an overrun still
    // sets 1 but returns false.
    auto timeLeft = [&]() {
        const qint64 left = timeoutMs_ - clock.elapsed();
        yaz.ZOOM_options_set(options.get(), "timeout", QByteArray::number(std::max<qint64>(1, (left + 999) / 1000)).constData());
        return left > 0;
    };
    timeLeft();
    set("preferredRecordSyntax", target_.cnmarc ? QStringLiteral("unimarc") : QStringLiteral("usmarc"));
    set("elementSetName", QStringLiteral("F"));
    if (target_.sru) {
        set("sru", QStringLiteral("get"));
        set("schema", QStringLiteral("marcxml"));
    } else {
        set("databaseName", target_.database);
    }
    // Only GBK targets get rpnCharset; every other target receives the query's UTF-8 bytes.
    if (target_.charset == marc::MarcCharset::Gbk)
        set("rpnCharset", QStringLiteral("GBK"));

    const Zoom<ZOOM_connection_p> c(yaz.ZOOM_connection_create(options.get()));
    auto failed = [&]() {
        const char* message = nullptr;
        const char* detail = nullptr;
        // Turns the connection's error state into the search's error text: a timeout, a failure to
        // connect, or the target's own message with its detail in brackets. Returns false when
        // there is no error.
        const int code = yaz.ZOOM_connection_error(c.get(), &message, &detail);
        if (code == ZOOM_ERROR_NONE)
            return false;
        if (code == ZOOM_ERROR_TIMEOUT)
            out.error = noAnswerText();
        else if (code == ZOOM_ERROR_CONNECT)
            out.error = QStringLiteral("连接不上检索目标 %1 (%2), 请检查网络或 de.ini 的 [%3] 设置!")
                            .arg(target_.name, target_.address(), targetSection());
        else
            out.error = QStringLiteral("检索目标 %1 (%2) 报错: %3%4")
                            .arg(target_.name, target_.address(), QString::fromUtf8(message),
                                 detail && *detail ? QStringLiteral(" (%1)").arg(QString::fromUtf8(detail)) : QString());
        return true;
    };
    // SRU connects to the full http address, database included; Z39.50 connects to host:port and
    // passes the database as the databaseName option.
    const QString host = target_.sru ? target_.address() : target_.host + u':' + QString::number(target_.port);
    yaz.ZOOM_connection_connect(c.get(), host.toUtf8().constData(), 0);
    if (failed())
        return out;

    const Zoom<ZOOM_query_p> q(yaz.ZOOM_query_create());
    const int bad = target_.sru ? yaz.ZOOM_query_cql(q.get(), cqlQuery(field, term).toUtf8().constData())
                                : yaz.ZOOM_query_prefix(q.get(), prefixQuery(field, term).toUtf8().constData());
    if (bad) {
        out.error = QStringLiteral("检索词写不成查询: ") + term;
        return out;
    }
    // The deadline is checked before each request that waits on the target: the search and the
    // record fetch.
    if (!timeLeft()) {
        out.error = noAnswerText();
        return out;
    }
    const Zoom<ZOOM_resultset_p> r(yaz.ZOOM_connection_search(c.get(), q.get()));
    if (failed())
        return out;
    out.hits = qint64(yaz.ZOOM_resultset_size(r.get()));
    // At most maxRecords records are fetched even when there are more hits, while hits keeps the
    // full count. With no hits the search ends without fetching anything.
    const size_t count = size_t(std::min<qint64>(out.hits, maxRecords));
    if (count == 0)
        return out;
    if (!timeLeft()) {
        out.error = noAnswerText();
        return out;
    }
    std::vector<ZOOM_record> records(count, nullptr);
    yaz.ZOOM_resultset_records(r.get(), records.data(), 0, count);
    if (failed())
        return out;
    for (ZOOM_record rec : records) {
        int length = 0;
        const char *message = nullptr, *detail = nullptr, *set = nullptr;
        // A null record, a record carrying an error, or one with no raw bytes counts as unreadable
        // and is skipped, so books holds only records that parsed.
        const char* raw = rec && yaz.ZOOM_record_error(rec, &message, &detail, &set) == 0
                              ? yaz.ZOOM_record_get(rec, "raw", &length)
                              : nullptr;
        if (!raw || length <= 0) {
            ++out.unreadable;
            continue;
        }
        const QByteArray bytes(raw, length);
        int syntaxLength = 0;
        const QByteArray syntax = yaz.ZOOM_record_get(rec, "syntax", &syntaxLength);
        // SRU answers in XML; Z39.50 in ISO 2709 unless the target chose XML.
        const bool xml = syntax.compare("XML", Qt::CaseInsensitive) == 0 || bytes.trimmed().startsWith('<');
        const marc::ParsedRecord parsed = xml ? marc::parseMarcXml(bytes) : marc::parseRecord(bytes, target_.charset);
        if (!parsed.error.isEmpty()) {
            ++out.unreadable;
            continue;
        }
        out.books << marc::previewOf(parsed.fields);
    }
    return out;
}

} // namespace shelvar
