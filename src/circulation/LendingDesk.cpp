/*
 * Carries a loan from the typed reader number to the written loan rows. findReader resolves the
 * reader and copies their category's limit, days and rent into a LoanReader. findItems reads item
 * rows joined with their level, clearing expired reservations first, and admit decides for each
 * row whether it joins the caller's pending list. lend then runs lendOne for each pending item,
 * each in its own transaction, so one failure leaves the others to go through. The picker methods
 * only build SQL and parameters for the window's lists, and nothing here keeps state beyond the
 * database, login settings and clock it was given.
 */
#include "circulation/LendingDesk.h"
#include "circulation/Reservations.h"

#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"

#include <QLocale>

namespace shelvar {

// These texts are compared with column values and spliced into SQL as table or column names, so
// they must match the schema exactly.
const QString LendingDesk::kKindBooks = QStringLiteral("图书");
const QString LendingDesk::kKindPeriodicals = QStringLiteral("期刊");
const QString LendingDesk::kByNumber = QStringLiteral("编号");
const QString LendingDesk::kByBarcode = QStringLiteral("条形码");
// Serves both as findReader's message for blank input and as lend's refusal when no reader is
// loaded.
const QString LendingDesk::kNoReaderLoaded = QStringLiteral("请输入读者编号后按回车!");
// Shared by admit, when the count was already zero as read, and lendOne, when the last copy went
// between admit and lend.
const QString LendingDesk::kNoCopyLeft = QStringLiteral("数量不足.");

namespace {

// The only reader state findReader accepts.
const QString kNormal = QStringLiteral("正常");

// A column that is missing or null reads as an empty string, so the checks below treat absent
// values as empty.
QString text(const QSqlRecord& row, const char* column)
{
    return row.value(QString::fromUtf8(column)).toString();
}

// Missing, null or non-numeric values read as 0, so a null 数量 counts as no copy left.
int integer(const QSqlRecord& row, const char* column)
{
    return row.value(QString::fromUtf8(column)).toInt();
}

QString levelRefusal(const QString& level)
{
    return QStringLiteral("已经超出物品级别中规定的（ %1 ）的物品级别的可借数量，不能再借了!").arg(level);
}

} // namespace

QString LendingDesk::readerColumns()
{
    // Every column but the photograph, which lending never shows.
    return QStringLiteral("读者编号, 读者姓名, 性别, 类别, 单位部门, 住址, 联系电话, 班级, 院系, 有效证件, 证件号码, "
                          "累计借阅次数, 未还数量, 有效期, 状态, 备注, 密码, 卡内金额, 登记人, CardId, 登记日期, py");
}

QString LendingDesk::checkedKind(const QString& kind)
{
    // The kind becomes a table name in the statements: only the two item tables pass.
    if (kind != kKindBooks && kind != kKindPeriodicals)
        throw DbError(QStringLiteral("没有“%1”这种物品。").arg(kind));
    return kind;
}

// The checks run in order and the first failure wins: blank text, no such reader, state not
// normal, expired, unknown category. A reader comes back only when all of them pass, and then the
// message is empty.
LendingDesk::ReaderLookup LendingDesk::findReader(const QString& typed) const
{
    ReaderLookup out;
    const QString number = typed.trimmed();
    // keepText stays false here, unlike the unknown-number case below.
    if (number.isEmpty()) {
        out.message = kNoReaderLoaded;
        return out;
    }
    const QString select = QStringLiteral("select %1 from 读者库 where ").arg(readerColumns());
    // The reader number first; a card number only when no reader has that
    // number, and never an empty one.
    auto row = db_.first(select + QStringLiteral("读者编号 = ?"), {number});
    if (!row)
        row = db_.first(select + QStringLiteral("CardId = ? order by 读者编号") + db_.dialect().limit(1), {number});
    if (!row) {
        out.message = QStringLiteral("没有该编号/卡号的读者资料,请检查输入的是否正确!");
        // keepText is set only in this not-found case.
        out.keepText = true;
        return out;
    }
    const QString readerState = text(*row, "状态");
    if (readerState != kNormal) {
        out.message = QStringLiteral("该用户状态是\"%1\",所以不能使用,只有状态为\"正常\"的用户才可用!").arg(readerState);
        return out;
    }
    const QVariant validUntil = row->value(QStringLiteral("有效期"));
    // A null validity date means no expiry. The date is compared with today, so a reader whose
    // validity ends today can still borrow.
    if (state_.启用读者有效期 && !validUntil.isNull() && Db::toDate(validUntil) < clock_.today()) {
        out.message = QStringLiteral("该读者有效期是: %1 ,已经超期,不能借阅.")
                          .arg(QLocale::system().toString(Db::toDate(validUntil), QLocale::ShortFormat));
        return out;
    }
    const auto category = db_.first(QStringLiteral("select 借阅数量限制, 借阅天数, 租金 from 读者类别 where 类别名 = ?"),
                                    {row->value(QStringLiteral("类别"))});
    if (!category) {
        out.message = QStringLiteral("读者类别中没有该读者类别,请先去读者类别中设置好对应的类别及其参数");
        return out;
    }
    LoanReader reader;
    reader.row = *row;
    reader.number = text(*row, "读者编号");
    reader.name = text(*row, "读者姓名");
    reader.unreturned = integer(*row, "未还数量");
    reader.limitText = text(*category, "借阅数量限制");
    reader.daysText = text(*category, "借阅天数");
    // The rent is read by position: index 2 is 租金 in the select above.
    reader.rentText = Money::fromVariant(category->value(2)).toString();
    out.reader = reader;
    return out;
}

// Skips a table whose earliest expiry is null or not yet past, and lets Reservations::expireIn
// clear the others. Example: with 图书最早到期 yesterday and 期刊最早到期 null, only 图书 is cleared and the
// result is true.
bool LendingDesk::expireReservations(const QSqlRecord& earliest) const
{
    const QDateTime now = clock_.now();
    bool cleared = false;
    // Both tables are checked whatever kind was searched, because the subqueries read both.
    for (const QString& table : {kKindBooks, kKindPeriodicals}) {
        const QVariant first = earliest.value(table + QStringLiteral("最早到期"));
        if (first.isNull() || Db::toDateTime(first) >= now)
            continue;
        Reservations::expireIn(db_, table, now);
        cleared = true;
    }
    return cleared;
}

LendingDesk::ItemMatches LendingDesk::findItems(const QString& kind, const QString& column, const QString& typed) const
{
    // Together with the column check, this guards the two names spliced into the SQL text; the
    // typed value goes in only as a bound parameter.
    const QString table = checkedKind(kind);
    if (column != kByNumber && column != kByBarcode)
        throw DbError(QStringLiteral("没有“%1”这个查询字段。").arg(column));
    // One statement reads the item with its level's rent and limit and, with
    // reservations on, the earliest expiry of each item table (one probe of
    // its index); only when a reservation has run out are they cleared and
    // the item read again.
    const QString expiries = state_.启用预定功能
        ? QStringLiteral(", (select min(预定到期时间) from 图书) as 图书最早到期, (select min(预定到期时间) from 期刊) as 期刊最早到期")
        : QString();
    // The left join keeps items with no level or an unknown one; for those, 级别租金 and 级别可借数量 come
    // back null. Ordering by 编号 keeps copies that share a barcode in a stable order.
    const QString sql = QStringLiteral("select t.*, l.租金 as 级别租金, l.可借数量 as 级别可借数量%1 from %2 t "
                                       "left join 物品级别 l on l.名称 = t.物品级别 where t.%3 = ? order by t.编号")
                            .arg(expiries, table, column);
    ItemMatches out;
    out.rows = db_.all(sql, {typed});
    // The expiry subqueries give the same values on every row, so the first row is enough. The
    // read is repeated only after something was cleared, so the rows show the freed 预定状况.
    if (state_.启用预定功能 && !out.rows.isEmpty() && expireReservations(out.rows.first()))
        out.rows = db_.all(sql, {typed});
    // When rows were found, the message stays empty.
    if (out.rows.isEmpty())
        out.message = QStringLiteral("没有找到该%1的数据,请重新输入.").arg(kind);
    return out;
}

// Returns one of three results. A duplicate gets neither item nor refusal, a failed check gets a
// refusal, and otherwise the row to append comes back, possibly with a warning. The checks run in
// this order: duplicate, copies, not for loan, reservation, level limit.
LendingDesk::Admission LendingDesk::admit(const LoanReader& reader, const QSqlRecord& item, const QString& kind,
                                          const QList<PendingItem>& pending) const
{
    Admission out;
    const QString number = text(item, "编号");
    // A scanner that sends the number twice must not add the item twice.
    for (const PendingItem& p : pending)
        if (p.number == number && p.kind == kind)
            return out;
    // This is the count as findItems read it; lendOne checks it again inside its update.
    if (integer(item, "数量") <= 0) {
        out.refusal = kNoCopyLeft;
        return out;
    }
    if (text(item, "状态") == QStringLiteral("不外借")) {
        out.refusal = QStringLiteral("该资料不外借,请与图书馆管理员联系!");
        return out;
    }
    const QString reservedBy = text(item, "预定状况");
    // An item reserved by this same reader may be lent to them, and a reservation of only spaces
    // counts as none.
    if (state_.启用预定功能 && !reservedBy.trimmed().isEmpty() && reservedBy != reader.number) {
        out.refusal = QStringLiteral("该图书已经被读者编号为: (%1) 的读者预定了，您不能借.").arg(reservedBy);
        return out;
    }

    const QString level = text(item, "物品级别");
    Money levelRent;
    int levelLimit = 0; // 0: no limit
    int levelOnLoan = 0;
    // Without a level, levelRent stays default-constructed and levelLimit stays 0, so no limit
    // applies.
    if (!item.value(QStringLiteral("物品级别")).isNull()) {
        levelRent = Money::fromVariant(item.value(QStringLiteral("级别租金")));
        levelLimit = item.value(QStringLiteral("级别可借数量")).toInt();
        // The open loans are counted only when a limit exists.
        if (levelLimit > 0)
            levelOnLoan = db_.scalar(QStringLiteral("select count(*) from 借出记录 where 读者编号 = ? and 已还 = ? and 物品级别 = ?"),
                                     {reader.number, QStringLiteral("否"), level})
                              .toInt();
    }
    // Pending items of the same trimmed level count against the limit too. Example: with limit 3,
    // two such loans open and one such item pending, 2 + 1 >= 3 refuses the new item.
    int levelPending = 0;
    for (const PendingItem& p : pending)
        if (p.level.trimmed() == level.trimmed())
            ++levelPending;
    if (levelLimit > 0 && levelOnLoan + levelPending >= levelLimit) {
        out.refusal = levelRefusal(level);
        return out;
    }

    // The rent text is "0" while rent is off. Otherwise it is the reader category's rent when
    // reader rent is on, and the level's rent when it is not.
    QString rent = QStringLiteral("0");
    if (state_.启用租金功能)
        rent = state_.启用读者租金 ? reader.rentText : levelRent.toString();
    out.item = PendingItem{number, text(item, "条形码"), text(item, "名称"), kind, reader.daysText, rent, level};
    // The allowance check only warns. Example: with limit text "5", 3 unreturned and 2 pending, 2
    // + 1 > 5 - 3, so the item is added with the warning. A non-numeric limit text reads as 0.
    if (state_.借阅数量限制功能 && pending.size() + 1 > reader.limitText.toInt() - reader.unreturned)
        out.warning = QStringLiteral("提示:该读者超过借阅数量!");
    return out;
}

// All three steps run inside db_.transact, and lend catches the DbError raised by any step. The
// update's returned columns are read by position: 0 名称, 1 条形码, 2 价格, 3 物品级别, in the order of the
// returning clause.
LentItem LendingDesk::lendOne(const LoanReader& reader, const PendingItem& item, const QDate& today) const
{
    const QString table = checkedKind(item.kind);
    return db_.transact([&] {
        // The item first, then the reader, then the loan: every unit takes its
        // rows in this order. A copy is taken only while one is left.
        const auto row = db_.first(QStringLiteral("update %1 set 数量 = 数量 - 1, 借出次数 = coalesce(借出次数, 0) + 1, "
                                                  "预定状况 = null, 预定到期时间 = null where 编号 = ? and 数量 > 0 "
                                                  "returning 名称, 条形码, 价格, 物品级别")
                                       .arg(table),
                                   {item.number});
        // No row means the item is gone or its count reached zero since admit; a second select
        // tells the two apart for the message.
        if (!row) {
            const bool there = db_.first(QStringLiteral("select 编号 from %1 where 编号 = ?").arg(table), {item.number}).has_value();
            throw ChangeRefused(there ? kNoCopyLeft : QStringLiteral("没有找到该%1的数据,请重新输入.").arg(item.kind));
        }
        // Exactly one reader row must change; otherwise the call throws with the no-reader
        // message.
        db_.executeExpecting(1, QStringLiteral("没有该编号/卡号的读者资料,请检查输入的是否正确!"),
                             QStringLiteral("update 读者库 set 未还数量 = coalesce(未还数量, 0) + 1, "
                                            "累计借阅次数 = coalesce(累计借阅次数, 0) + 1 where 读者编号 = ?"),
                             {reader.number});
        // A rent text that cannot be parsed is stored as a default Money instead of failing the
        // loan.
        const Money rent = Money::parse(item.rent).value_or(Money{});
        // The due date is today plus the category's days as findReader read them, and a
        // non-numeric days text gives 0, so the loan is due today. Example: today 1 March with
        // daysText "30" gives 31 March.
        db_.execute(QStringLiteral("insert into 借出记录(读者编号, 读者姓名, 编号, 名称, 条形码, 价格, 类别, 物品级别, 租金, "
                                   "借阅日期, 应还日期, 借阅经手人, 已还, 物品状况) "
                                   "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {reader.number, reader.name, item.number, row->value(0), row->value(1),
                     QVariant::fromValue(Money::fromVariant(row->value(2))), item.kind,
                     row->value(3), QVariant::fromValue(rent), today, today.addDays(reader.daysText.toInt()),
                     state_.currentAdmin, QStringLiteral("否"), QStringLiteral("完好")});
        return LentItem{item.number, row->value(0).toString()};
    });
}

// Items are lent in pending order. Each refusal is prefixed with the item number, e.g. "<编号>:
// 数量不足." when the last copy went.
LendingDesk::LendOutcome LendingDesk::lend(const LoanReader& reader, const QList<PendingItem>& pending) const
{
    LendOutcome out;
    // Without a loaded reader, no item is tried.
    if (reader.number.isEmpty()) {
        out.refusals << kNoReaderLoaded;
        return out;
    }
    // Today is read once, so every loan of one call shares the same date even across midnight.
    const QDate today = clock_.today();
    for (const PendingItem& item : pending) {
        try {
            out.lent << lendOne(reader, item, today);
        } catch (const DbError& e) {
            // This item's unit was undone as a whole; the others go on.
            out.refusals << QStringLiteral("%1: %2").arg(item.number, e.message());
        }
    }
    return out;
}

QString LendingDesk::startingSearchColumn() const
{
    const auto row = db_.first(QStringLiteral("select 借阅焦点编号, 借阅焦点条形码 from 系统设置") + db_.dialect().limit(1));
    // Starts on the number column; a true barcode flag switches to the barcode column, and a
    // missing settings row leaves the number column.
    QString column = kByNumber;
    if (row && row->value(0).toBool())
        column = kByNumber;
    if (row && row->value(1).toBool())
        column = kByBarcode; // the later setting wins
    return column;
}

QString LendingDesk::openLoansSql()
{
    return QStringLiteral("select id, 读者编号, 读者姓名, 名称, 编号, 条形码, 附件, 借阅日期, 应还日期, 价格 from 借出记录 "
                          "where 读者编号 = ? and 已还 = ?");
}

// Builds one of three listings. Number is a contains-match on the number column. NameOrPy matches
// on the name or py, binding the same pattern twice. Anything else gives the first 200 rows
// ordered by number, with no parameters. Dialect::containsPattern makes the pattern, and the
// dialect writes each matching predicate.
LendingDesk::Listing LendingDesk::picker(const QString& select, const QString& name, const QString& number,
                                         PickBy by, const QString& typed) const
{
    const Dialect& d = db_.dialect();
    const QString pattern = Dialect::containsPattern(typed);
    switch (by) {
    case PickBy::Number:
        return {select + QStringLiteral(" where ") + d.contains(number, Dialect::ValueKind::Text), {pattern}};
    case PickBy::NameOrPy:
        return {select + QStringLiteral(" where ") + d.contains(name, Dialect::ValueKind::Text) + QStringLiteral(" or ")
                    + d.contains(QStringLiteral("py"), Dialect::ValueKind::Text),
                {pattern, pattern}};
    case PickBy::First200:
        // First200 leaves the switch and reaches the shared final return.
        break;
    }
    return {select + QStringLiteral(" order by ") + number + d.limit(200), {}};
}

LendingDesk::Listing LendingDesk::readerPicker(PickBy by, const QString& typed) const
{
    // Shares readerColumns with findReader, so the photograph is never selected here either.
    return picker(QStringLiteral("select %1 from 读者库").arg(readerColumns()), QStringLiteral("读者姓名"),
                  QStringLiteral("读者编号"), by, typed);
}

LendingDesk::Listing LendingDesk::itemPicker(const QString& kind, PickBy by, const QString& typed) const
{
    // checkedKind runs before the kind is spliced in as the table name.
    return picker(QStringLiteral("select 名称, 编号, 条形码, 分类, 存放位置, 出版社, py from %1").arg(checkedKind(kind)),
                  QStringLiteral("名称"), QStringLiteral("编号"), by, typed);
}

} // namespace shelvar
