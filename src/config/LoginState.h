#pragma once

#include "db/Money.h"

#include <QString>

namespace shelvar {

class IniFile;
class Db;

// What every window reads about this run: the workstation options of de.ini
// (read when the login window is created), the library's settings (the first
// row of 系统设置, read at login) and the administrator who logged in with the
// permission flags. Filled in those two steps and read-only afterwards, except
// the two receipt-printer members.
struct LoginState {
    // de.ini, section part1 and PosPrt.
    QString settingsPath;
    QString DbKind = QStringLiteral("a");
    QString connectionString = QStringLiteral("0");
    QString softname = QStringLiteral("0");
    QString tel = QStringLiteral("0");
    QString company = QStringLiteral("0");
    QString web = QStringLiteral("0");
    QString Memo = QStringLiteral("0");
    QString WinA = QStringLiteral("0");
    QString isbnZhuanHuan = QStringLiteral("0");
    QString BcCc = QStringLiteral("0");
    QString RemindYN = QStringLiteral("0");
    QString PosPort = QStringLiteral("LPT1");
    QString JieChuHouDaYin = QStringLiteral("0");

    // 系统设置, first row.
    bool 启用租金功能 = false;
    bool 启用读者租金 = false;
    bool 启用读者有效期 = false;
    bool 启用超期罚金 = false;
    bool 借阅数量限制功能 = false;
    QString 图书馆名;
    Money 超期每日罚金;
    Money 开户费;
    bool 显示班级 = false;
    bool 显示院系 = false;
    bool 启用预定功能 = false;
    bool 添加图书时条码重复自动显示数据 = false;
    QString a1 = QStringLiteral("密级");
    QString a2 = QStringLiteral("a2");
    QString a3 = QStringLiteral("a3");

    // The administrator who logged in, trimmed, and the permission flags.
    QString currentAdmin;
    bool qxadmin = false;
    bool qxdel = false;
    bool qxbk = false;
    bool qxrd = false;
    bool qxqk = false;
    bool qxwp = false;
    bool qxbkxg = false;
    bool qxrdxg = false;
    bool qxqkxg = false;
    bool qxwpxg = false;
    bool qxborrow = false;
    bool qxreturn = false;
    bool qxsysset = false;
    bool qxadddata = false;
    bool qxModifyStock = false;

    bool isServer() const { return DbKind == QLatin1String("s"); }

    // Reads the workstation options from de.ini; absent keys keep their defaults.
    void readSettingsFile(const IniFile& ini);
    // Reads the library's settings from the first row of 系统设置 (throws DbError).
    void readLibrarySettings(const Db& db);
};

} // namespace shelvar
