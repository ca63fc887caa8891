/*
 * Bundles what a window or rule test needs over one fresh database. Members are built in
 * declaration order, so the database exists before the rest. The constructor then names an
 * operator, sets the qxadddata, qxrdxg and qxdel flags and gives the library a name.
 */
#pragma once

#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "db/Money.h"
#include "support/TestDb.h"
#include "widgets/WindowRegistry.h"

namespace shelvar::test {

// What a window or a rule needs around it: a fresh database, an operator with
// the everyday rights, a fixed clock and a window registry.
struct Desk {
    TestDb t;
    LoginState state;
    FixedClock clock{testNow()};
    WindowRegistry registry;
    Desk()
    {
        state.currentAdmin = QStringLiteral("管理员甲");
        state.qxadddata = state.qxrdxg = state.qxdel = true;
        state.图书馆名 = QStringLiteral("实验中学图书馆");
    }
    Db& db() { return t.db(); }
    // Runs a single-value query and returns it as an int, so a NULL or non-numeric result comes
    // back as 0.
    int count(const char* sql, const QVariantList& params = {}) { return db().scalar(QString::fromUtf8(sql), params).toInt(); }
    void addReader(const QString& no, const QString& name, const QString& card, const QDate& registered = testNow().date())
    {
        // The reader is registered at 10:00 on the given day, with category 普通, status 正常 and a
        // default-constructed Money as the card balance.
        db().execute(QStringLiteral("insert into 读者库(读者编号, 读者姓名, CardId, 类别, 登记日期, 状态, 卡内金额) "
                                    "values (?, ?, ?, ?, ?, ?, ?)"),
                     {no, name, card, QStringLiteral("普通"), QDateTime(registered, QTime(10, 0)), QStringLiteral("正常"),
                      QVariant::fromValue(Money{})});
    }
    void addBook(const QString& no, const QString& title, int copies = 1)
    {
        // The book number fills both 编号 and 条形码, so a lookup by either column finds the book; its
        // stock time is the fixed test moment.
        db().execute(QStringLiteral("insert into 图书(编号, 条形码, 名称, 数量, 入库时间) values (?, ?, ?, ?, ?)"),
                     {no, no, title, copies, testNow()});
    }
};

} // namespace shelvar::test
