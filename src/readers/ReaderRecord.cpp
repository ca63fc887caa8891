/*
 * Maps reader rows to and from ReaderEntry and stores reader changes. readerEntryOf fills the form
 * from a row, which readerRow fetches by number. updateReader compares the form with the entry
 * loaded earlier and updates only the changed columns, keyed by the number the reader had when it
 * was loaded. changeReaderState stores the new state and its admin log record in one transaction.
 */
#include "readers/ReaderRecord.h"

#include "config/LoginState.h"
#include "db/AdminLog.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "db/TextHelpers.h"

namespace shelvar {

ReaderEntry readerEntryOf(const QSqlRecord& r)
{
    // A column absent from the record yields an invalid value and so an empty string.
    auto text = [&](const char* column) { return r.value(QString::fromUtf8(column)).toString(); };
    ReaderEntry e;
    e.number = text("读者编号");
    e.cardId = text("CardId");
    e.name = text("读者姓名");
    e.sex = text("性别");
    e.category = text("类别");
    e.unit = text("单位部门");
    e.paper = text("有效证件");
    e.paperNo = text("证件号码");
    e.phone = text("联系电话");
    e.validUntil = Db::toDate(r.value(QStringLiteral("有效期")));
    e.className = text("班级");
    e.faculty = text("院系");
    e.address = text("住址");
    e.remark = text("备注");
    e.photo = r.value(QStringLiteral("pic")).toByteArray();
    return e;
}

std::optional<QSqlRecord> readerRow(const Db& db, const QString& readerNo)
{
    return db.first(QStringLiteral("select * from 读者库 where 读者编号 = ?"), {readerNo});
}

void updateReader(Db& db, const QString& originalNo, const ReaderEntry& before, const QDateTime& registeredBefore,
                  const ReaderEntry& e, const QDateTime& registeredAfter)
{
    QStringList sets;
    QVariantList params;
    // Each changed column appends its assignment and its value together, so every '?' in sets
    // lines up with params; the where value is appended last.
    auto text = [&](const char* column, const QString& was, const QString& now) {
        if (was != now) {
            sets << QString::fromUtf8(column) + QStringLiteral(" = ?");
            params << now;
        }
    };
    text("读者编号", before.number, e.number);
    text("CardId", before.cardId, e.cardId);
    text("读者姓名", before.name, e.name);
    text("性别", before.sex, e.sex);
    text("类别", before.category, e.category);
    text("单位部门", before.unit, e.unit);
    text("有效证件", before.paper, e.paper);
    text("证件号码", before.paperNo, e.paperNo);
    text("联系电话", before.phone, e.phone);
    text("班级", before.className, e.className);
    text("院系", before.faculty, e.faculty);
    text("住址", before.address, e.address);
    text("备注", before.remark, e.remark);
    // py follows the name: it is rewritten only when the name changed, recomputed by MakePy from
    // the new name.
    if (before.name != e.name) {
        sets << QStringLiteral("py = ?");
        params << MakePy(e.name);
    }
    if (before.validUntil != e.validUntil) {
        sets << QStringLiteral("有效期 = ?");
        // An invalid date is stored as NULL rather than as an invalid value.
        params << (e.validUntil.isValid() ? QVariant(e.validUntil) : QVariant());
    }
    if (registeredBefore != registeredAfter) {
        sets << QStringLiteral("登记日期 = ?");
        params << (registeredAfter.isValid() ? QVariant(registeredAfter) : QVariant());
    }
    if (before.photo != e.photo) {
        sets << QStringLiteral("pic = ?");
        // An empty photograph is bound as a null typed as a byte array, which clears the column.
        params << (e.photo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(e.photo));
    }
    const QString gone = QStringLiteral("读者“%1”已不在读者库中(可能已被其他工作站删除或改了编号)，没有保存。").arg(originalNo);
    db.transact([&] {
        // With nothing changed no update runs, but the reader must still exist; otherwise saving
        // reports the gone message instead of quietly succeeding.
        if (sets.isEmpty()) {
            if (!readerRow(db, originalNo))
                throw ChangeRefused(gone);
            return;
        }
        // The where clause uses originalNo, so a changed number is stored too; a row count other
        // than one refuses the change with the gone message.
        db.executeExpecting(1, gone, QStringLiteral("update 读者库 set ") + sets.join(QStringLiteral(", "))
                                         + QStringLiteral(" where 读者编号 = ?"),
                            params << originalNo);
    });
}

ReaderEntry initialReaderEntry(const Clock& clock)
{
    ReaderEntry e;
    e.sex = QStringLiteral("男");
    e.category = QStringLiteral("普通");
    e.validUntil = clock.today().addDays(14600);
    return e;
}

void changeReaderState(Db& db, const LoginState& state, const Clock& clock, const QString& readerNo,
                       const QString& readerName, const QString& newState, const QString& reason)
{
    db.transact([&] {
        db.executeExpecting(1, QStringLiteral("读者“%1”已不在读者库中(可能已被其他工作站删除或改了编号)，状态没有改变。").arg(readerNo),
                            QStringLiteral("update 读者库 set 状态 = ? where 读者编号 = ?"), {newState, readerNo});
        adminlog::write(db, adminlog::kChangeState, clock.now(), state.currentAdmin,
                        adminlog::changeStateDetails(readerNo, readerName, newState, reason));
    });
}

} // namespace shelvar
