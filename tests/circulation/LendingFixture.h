/*
 * Test fixture on a fresh database, built on Desk, whose db(), state and clock it uses. desk()
 * makes a new LendingDesk over that shared database, state and clock on every call, so a test can
 * change a state flag and have the next call see it. The insert helpers write only the columns the
 * lending rules read. loaded and lookup run the reader, then item, steps the window runs.
 */
#pragma once

#include "circulation/LendingDesk.h"
#include "support/Desk.h"

namespace shelvar::test {

// A lending desk on a fresh database, with short ways to write the rows
// the lending rules read.
struct LendingFixture : Desk {
    // A value per call: nothing survives between lookups except what is in the database and state.
    LendingDesk desk() { return LendingDesk(db(), state, clock); }

    // Rent is given as text and stored as Money; the default of "0" means no rent.
    void category(const QString& name, int limit, int days, const QString& rent = QStringLiteral("0"))
    {
        db().execute(QStringLiteral("insert into 读者类别(类别名, 借阅数量限制, 借阅天数, 租金) values (?, ?, ?, ?)"),
                     {name, limit, days, QVariant::fromValue(*Money::parse(rent))});
    }
    void level(const QString& name, int limit, const QString& rent = QStringLiteral("0"))
    {
        db().execute(QStringLiteral("insert into 物品级别(名称, 租金, 可借数量) values (?, ?, ?)"),
                     {name, QVariant::fromValue(*Money::parse(rent)), limit});
    }
    // A new reader is always 正常, with zero unreturned loans, zero total loans and zero card
    // balance. The name "读者" plus the number is what loan rows later copy.
    void reader(const QString& no, const QString& card = {}, const QString& kind = QStringLiteral("普通"))
    {
        db().execute(QStringLiteral("insert into 读者库(读者编号, 读者姓名, CardId, 类别, 状态, 未还数量, 累计借阅次数, 卡内金额) "
                                    "values (?, ?, ?, ?, ?, 0, 0, 0)"),
                     {no, QStringLiteral("读者") + no, card, kind, QStringLiteral("正常")});
    }
    // An item of either table; a null level leaves 物品级别 empty.
    void item(const QString& no, int copies, const QVariant& itemLevel = QStringLiteral("普通"),
              const QString& table = QStringLiteral("图书"), const QString& barcode = {})
    {
        // The barcode defaults to the number. Every item starts 正常, never lent, and priced at
        // 255000 units, which reads back as 25.5.
        db().execute(QStringLiteral("insert into %1(编号, 条形码, 名称, 数量, 借出次数, 状态, 物品级别, 价格) "
                                    "values (?, ?, ?, ?, 0, ?, ?, ?)").arg(table),
                     {no, barcode.isEmpty() ? no : barcode, QStringLiteral("书名") + no, copies, QStringLiteral("正常"),
                      itemLevel, QVariant::fromValue(Money::fromUnits(255000))});
    }
    void openLoan(const QString& readerNo, const QString& itemNo, const QString& itemLevel)
    {
        // An open 图书 loan carrying a level, enough to count against that level's allowance; the
        // item number need not exist.
        db().execute(QStringLiteral("insert into 借出记录(读者编号, 编号, 类别, 物品级别, 已还) values (?, ?, ?, ?, ?)"),
                     {readerNo, itemNo, QStringLiteral("图书"), itemLevel, QStringLiteral("否")});
    }
    // Throws the desk's message when no reader loads, so a test stops at setup instead of using an
    // empty reader.
    LoanReader loaded(const QString& no)
    {
        auto found = desk().findReader(no);
        if (!found.reader)
            throw std::runtime_error(found.message.toStdString());
        return *found.reader;
    }
    // The lookup the window runs: the one row found, then the admission rules.
    LendingDesk::Admission lookup(const LoanReader& r, const QString& typed, const QList<PendingItem>& pending = {},
                                  const QString& kind = QStringLiteral("图书"))
    {
        // Always searches by number, as the window does by default.
        const auto found = desk().findItems(kind, LendingDesk::kByNumber, typed);
        // Nothing found: an Admission with no item, carrying the search's message as the refusal.
        if (found.rows.isEmpty())
            return {std::nullopt, found.message, {}};
        return desk().admit(r, found.rows.first(), kind, pending);
    }
    // A null result reads as 0.
    int number(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toInt(); }
};

} // namespace shelvar::test
