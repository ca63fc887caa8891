/*
 * Registers a new reader. After checking the required fields it inserts the row with trimmed text,
 * the current time as registration date, the operator, state 正常 and zero counters. It then sets
 * the optional photograph and entry stamp, and records the card fee when one is set, all inside
 * one transaction.
 */
#include "readers/ReaderRegistration.h"

#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "db/Money.h"

namespace shelvar {

QString ReaderRegistration::registerReader(const ReaderEntry& e)
{
    // Whitespace-only number, name or category counts as empty, and nothing is written.
    if (e.number.trimmed().isEmpty() || e.name.trimmed().isEmpty() || e.category.trimmed().isEmpty())
        return QStringLiteral("字体加重的项目必须填写!");
    // One timestamp serves the registration date, the stamp and the fee date, so they agree.
    const QDateTime now = clock_.now();
    db_.transact([&] {
        db_.execute(QStringLiteral(
            "insert into 读者库(读者编号, CardId, 读者姓名, 性别, 类别, 有效证件, 证件号码, 联系电话, 登记日期, "
            "有效期, 班级, 院系, 单位部门, 住址, 备注, 登记人, 状态, 密码, 未还数量, 累计借阅次数) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {e.number.trimmed(), e.cardId.trimmed(), e.name.trimmed(), e.sex.trimmed(), e.category.trimmed(),
             e.paper.trimmed(), e.paperNo.trimmed(), e.phone.trimmed(), now, e.validUntil, e.className.trimmed(),
             e.faculty.trimmed(), e.unit.trimmed(), e.address.trimmed(), e.remark.trimmed(), state_.currentAdmin,
             QStringLiteral("正常"), QStringLiteral("6039"), 0, 0});
        // The photograph and the entry stamp are optional: a database of an
        // older shape without these columns still registers the reader.
        auto optional = [&](const QString& column, const QVariant& value) {
            // A DbError from this update is caught and ignored, so the outer transaction carries
            // on with the reader row.
            try {
                db_.transact([&] {
                    db_.execute(QStringLiteral("update 读者库 set %1 = ? where 读者编号 = ?").arg(column),
                                {value, e.number.trimmed()});
                });
            } catch (const DbError&) {
            }
        };
        if (!e.photo.isEmpty())
            optional(QStringLiteral("pic"), e.photo);
        // The stamp is the registration time as yyyy-MM-dd hh:mm:ss followed by +A.
        optional(QStringLiteral("TmpA"), now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("+A"));
        if (state_.开户费 > Money{}) {
            // The fee row keeps the number and name as typed, and the date alone.
            db_.execute(QStringLiteral("insert into 收入(项目, 时间, 读者编号, 读者姓名, 金额, 管理员) values (?, ?, ?, ?, ?, ?)"),
                        {QStringLiteral("开户费"), now.date(), e.number, e.name, QVariant::fromValue(state_.开户费),
                         state_.currentAdmin});
        }
    });
    return QStringLiteral("保存完毕");
}

} // namespace shelvar
