/*
 * Fills a LoginState in two steps: readSettingsFile copies workstation options from an IniFile's
 * part1 and PosPrt sections, and readLibrarySettings copies the first row of 系统设置 fetched through
 * Db::first. Each ini key falls back to "0" when absent, except abc, which falls back to "a".
 */
#include "config/LoginState.h"

#include "config/IniFile.h"
#include "db/Db.h"

namespace shelvar {

void LoginState::readSettingsFile(const IniFile& ini)
{
    const QString zero = QStringLiteral("0");
    const QString part1 = QStringLiteral("part1");
    const QString pos = QStringLiteral("PosPrt");
    settingsPath = ini.path();
    PosPort = ini.value(pos, QStringLiteral("PosPort"), zero);
    // A PosPort of "0", whether written so or absent, is read as LPT1.
    if (PosPort == zero)
        PosPort = QStringLiteral("LPT1");
    JieChuHouDaYin = ini.value(pos, QStringLiteral("JieChuHouDaYin"), zero);
    WinA = ini.value(part1, QStringLiteral("WinA"), zero);
    isbnZhuanHuan = ini.value(part1, QStringLiteral("isbnZhuanHuan"), zero);
    softname = ini.value(part1, QStringLiteral("softname"), zero);
    tel = ini.value(part1, QStringLiteral("tel"), zero);
    company = ini.value(part1, QStringLiteral("company"), zero);
    Memo = ini.value(part1, QStringLiteral("Memo"), zero);
    web = ini.value(part1, QStringLiteral("web"), zero);
    BcCc = ini.value(part1, QStringLiteral("BcCc"), zero);
    RemindYN = ini.value(part1, QStringLiteral("RemindYN"), zero);
    // abc picks the database kind. csaccess is read first and replaced by cs only when abc is "s",
    // so any other kind, including the default "a", keeps csaccess.
    DbKind = ini.value(part1, QStringLiteral("abc"), QStringLiteral("a"));
    connectionString = ini.value(part1, QStringLiteral("csaccess"), zero);
    if (DbKind == QLatin1String("s"))
        connectionString = ini.value(part1, QStringLiteral("cs"), zero);
}

void LoginState::readLibrarySettings(const Db& db)
{
    const auto row = db.first(QStringLiteral("select * from 系统设置"));
    // Only the first row counts. A table with no row throws rather than leave the defaults in
    // place.
    if (!row)
        throw DbError(QStringLiteral("系统设置 has no row"));
    const QSqlRecord& r = *row;
    // Every column is looked up by name; one that is missing fails like the statement would.
    auto field = [&](const char* name) {
        const QString n = QString::fromUtf8(name);
        const int i = r.indexOf(n);
        if (i < 0)
            throw DbError(QStringLiteral("系统设置 has no column %1").arg(n));
        return r.value(i);
    };
    启用租金功能 = field("启用租金功能").toBool();
    启用读者租金 = field("启用读者租金").toBool();
    启用读者有效期 = field("启用读者有效期").toBool();
    启用超期罚金 = field("启用超期罚金").toBool();
    借阅数量限制功能 = field("借阅数量限制功能").toBool();
    图书馆名 = field("图书馆名").toString();
    超期每日罚金 = Money::fromVariant(field("超期每日罚金"));
    开户费 = Money::fromVariant(field("开户费"));
    显示班级 = field("显示班级").toBool();
    显示院系 = field("显示院系").toBool();
    启用预定功能 = field("启用预定功能").toBool();
    添加图书时条码重复自动显示数据 = field("添加图书时条码重复自动显示数据").toBool();
    // Read by nothing, but they must be there.
    field("启用押金功能");
    field("押金倍数");
    field("赔损金额倍数");
    // a1 to a3 keep their defaults (密级, a2, a3) when the column is null, so only a non-null value
    // replaces them.
    const QVariant v1 = field("a1"), v2 = field("a2"), v3 = field("a3");
    if (!v1.isNull())
        a1 = v1.toString();
    if (!v2.isNull())
        a2 = v2.toString();
    if (!v3.isNull())
        a3 = v3.toString();
}

} // namespace shelvar
