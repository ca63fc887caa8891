/*
 * Turns the kind key and connection string read from de.ini into a database location to open, a
 * problem text, or neither. The string is split into trimmed key/value fields with lower-cased
 * keys, and the provider decides the branch: no data source gives neither, Access, SQL Server and
 * unknown providers give advice, and a kind that does not match the provider is refused. Only a
 * PostgreSQL string with the server kind, or a SQLite or provider-less string with the file kind,
 * reaches DbLocation::parse.
 */
#include "config/ConfiguredDatabase.h"

#include <QHash>

namespace shelvar {

namespace {

QHash<QString, QString> fieldsOf(const QString& connectionString)
{
    QHash<QString, QString> out;
    // Parts without '=' or starting with it are skipped; a repeated key keeps its last value,
    // since insert replaces. "Provider=SQLite; Data Source=book.db" gives provider → SQLite and
    // data source → book.db.
    for (const QString& part : connectionString.split(u';')) {
        const int eq = part.indexOf(u'=');
        if (eq > 0)
            out.insert(part.left(eq).trimmed().toLower(), part.mid(eq + 1).trimmed());
    }
    return out;
}

bool startsWithAny(const QString& text, std::initializer_list<const char*> prefixes)
{
    // The match is a case-insensitive prefix, so a provider string beginning with one of these
    // matches whatever follows it.
    for (const char* p : prefixes)
        if (text.startsWith(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

QString accessAdvice(const QString& file)
{
    return QStringLiteral(
               "de.ini 的连接串指向旧程序的 Access 数据库文件 %1,本程序不能打开 Access 数据库。\n\n"
               "请把它的数据移入 SQLite 数据库 book.db:\n"
               "1. 运行 shelvar --create-database book.db 建立一个空数据库;\n"
               "2. 用 mdbtools 把每张表的数据导入 book.db,例如\n"
               "   mdb-export -I sqlite -D \"%Y-%m-%d %H:%M:%S\" %1 图书 | sqlite3 book.db\n"
               "   (先删去 book.db 里同名表的示例行,如 管理员、系统设置);\n"
               "3. 把 de.ini 中 csaccess 改为 Data Source=book.db,abc 改为 a。")
        .arg(file);
}

} // namespace

ConfiguredDatabase ConfiguredDatabase::resolve(const QString& kind, const QString& connectionString)
{
    ConfiguredDatabase out;
    // Only "s" after trimming selects the server; any other value, empty included, means the local
    // file.
    const bool server = kind.trimmed() == QLatin1String("s");
    const auto fields = fieldsOf(connectionString);
    const QString provider = fields.value(QStringLiteral("provider"));
    const QString source = fields.value(QStringLiteral("data source"));
    // key is the de.ini key named in the problem texts.
    const QString key = server ? QStringLiteral("cs") : QStringLiteral("csaccess");
    if (source.isEmpty())
        return out; // "0", empty, or no database named: the ordinary connection failure

    // Access and SQL Server strings are recognised before the provider check, so they get specific
    // advice instead of the unknown-provider text.
    if (startsWithAny(provider, {"Microsoft.Jet.OLEDB", "Microsoft.ACE.OLEDB"})) {
        out.problem = accessAdvice(source);
        return out;
    }
    if (startsWithAny(provider, {"SQLOLEDB", "SQLNCLI", "MSOLEDBSQL", "SQL Server"})) {
        out.problem = QStringLiteral(
                          "de.ini 的 %1 是旧程序的 SQL Server 连接串(Provider=%2,服务器 %3)。\n"
                          "本程序的服务器数据库是 PostgreSQL,不能连接 SQL Server。\n"
                          "请在接着打开的数据库设置窗口里填写 PostgreSQL 服务器,测试连接成功后保存。")
                          .arg(key, provider, source);
        return out;
    }
    const bool postgres = provider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0;
    // A string with no provider counts as SQLite.
    const bool sqlite = provider.isEmpty() || provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
    if (!postgres && !sqlite) {
        out.problem = QStringLiteral("de.ini 的 %1 用了本程序不认识的数据库提供程序 \"%2\"。\n"
                                     "本程序只能打开 SQLite 数据库文件或 PostgreSQL 服务器,请在数据库设置窗口里重新设置。")
                          .arg(key, provider);
        return out;
    }
    if (server && !postgres) {
        out.problem = QStringLiteral("de.ini 里 abc=s 表示使用服务器数据库,但 cs 不是 PostgreSQL 的连接串:\n%1\n"
                                     "请在数据库设置窗口里设置服务器。")
                          .arg(connectionString);
        return out;
    }
    if (!server && postgres) {
        out.problem = QStringLiteral("de.ini 里 abc 表示使用本机数据库文件,但 csaccess 是 PostgreSQL 服务器的连接串。\n"
                                     "要使用服务器,请在数据库设置窗口里选择服务器并保存(abc=s)。");
        return out;
    }
    // The whole string, not the parsed fields, is passed on to DbLocation::parse.
    out.location = DbLocation::parse(connectionString);
    return out;
}

} // namespace shelvar
