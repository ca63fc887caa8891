/*
 * Runs the system-initialization deletions, each as one transaction. The deletions that touch
 * items, readers or loans first lock those tables. They then correct stock counts and readers'
 * 未还数量 so these agree with the loans that remain. In 借出记录.已还, 否 marks an open loan and 是 a
 * returned one.
 */
#include "maintenance/CleanData.h"

#include "db/Db.h"
#include "db/Password.h"

namespace shelvar {

namespace {

const QString kOpen = QStringLiteral("否");
const QString kReturned = QStringLiteral("是");

} // namespace

const QList<CleanData::Step>& CleanData::steps()
{
    static const QList<Step> all{
        {Kind::Books, QStringLiteral("删除图书信息"), QStringLiteral("删除图书数据完毕!")},
        {Kind::Periodicals, QStringLiteral("删除期刊信息"), QStringLiteral("删除期刊数据完毕!")},
        {Kind::Readers, QStringLiteral("删除读者信息"), QStringLiteral("删除读者数据完毕!")},
        {Kind::AllLoans, QStringLiteral("删除全部借阅记录"), QStringLiteral("删除借阅记录数据完毕!")},
        {Kind::Income, QStringLiteral("删除资金记录"), QStringLiteral("删除资金记录数据完毕!")},
        {Kind::ReturnedLoans, QStringLiteral("删除已还借阅记录"), QStringLiteral("删除已还借阅记录数据完毕!")},
        {Kind::AdminLog, QStringLiteral("删除管理员日志"), QStringLiteral("删除管理员日志完毕!")},
        {Kind::Publishers, QStringLiteral("出版社"), QStringLiteral("删除出版社名完毕!")},
    };
    return all;
}

bool CleanData::passwordMatches(const QString& admin, const QString& typed) const
{
    // An empty text returns false without a query. An unknown administrator gives a null stored
    // value, which also fails.
    if (typed.isEmpty())
        return false;
    const QVariant stored = db_.scalar(QStringLiteral("select pwd from 管理员 where AdminName = ?"), {admin});
    return !stored.isNull() && password::matches(stored.toString(), typed);
}

void CleanData::lockCounters()
{
    // Items, then readers, then loans: the order every lending unit takes them.
    const QString lock = db_.dialect().lockTablesForWrite(
        {QStringLiteral("图书"), QStringLiteral("期刊"), QStringLiteral("读者库"), QStringLiteral("借出记录")});
    // An empty statement means the dialect has nothing to lock, so nothing is run.
    if (!lock.isEmpty())
        db_.exec(lock);
}

void CleanData::dropOpenLoans(const QString& condition)
{
    const QString loans = QStringLiteral("借出记录.已还 = ? and ") + condition;
    for (const QString& table : {QStringLiteral("图书"), QStringLiteral("期刊")}) {
        // Adds to each item's 数量 the number of its open loans that match condition: 数量 2 with
        // three such loans becomes 5. The loan condition appears twice in the statement, so 否 is
        // bound twice.
        db_.execute(QStringLiteral("update %1 set 数量 = coalesce(数量, 0) + "
                                   "(select count(*) from 借出记录 where 借出记录.编号 = %1.编号 and %2) "
                                   "where 编号 in (select 借出记录.编号 from 借出记录 where %2)")
                        .arg(table, loans),
                    {kOpen, kOpen});
    }
    db_.execute(QStringLiteral("delete from 借出记录 where ") + loans, {kOpen});
}

void CleanData::recountReaders()
{
    // Each reader's 未还数量 becomes the count of their open loans, so a reader with none gets 0.
    db_.execute(QStringLiteral("update 读者库 set 未还数量 = (select count(*) from 借出记录 "
                               "where 借出记录.读者编号 = 读者库.读者编号 and 借出记录.已还 = ?)"),
                {kOpen});
}

void CleanData::run(Kind kind)
{
    // An open loan whose item is in neither catalogue, or whose reader is gone.
    const QString itemGone = QStringLiteral("借出记录.编号 not in (select 编号 from 图书) "
                                            "and 借出记录.编号 not in (select 编号 from 期刊)");
    const QString readerGone = QStringLiteral("借出记录.读者编号 not in (select 读者编号 from 读者库)");
    db_.transact([&] {
        switch (kind) {
        case Kind::Books:
        case Kind::Periodicals:
            lockCounters();
            // The items are deleted, so their open loans are dropped without giving stock back,
            // and the readers are then recounted without those loans.
            db_.execute(kind == Kind::Books ? QStringLiteral("delete from 图书") : QStringLiteral("delete from 期刊"));
            db_.execute(QStringLiteral("delete from 借出记录 where 借出记录.已还 = ? and ") + itemGone, {kOpen});
            recountReaders();
            break;
        case Kind::Readers:
            lockCounters();
            db_.execute(QStringLiteral("delete from 读者库"));
            // No reader is left, so every open loan gives its copies back and is deleted.
            dropOpenLoans(readerGone);
            break;
        case Kind::AllLoans:
            lockCounters();
            // Copies of all open loans go back to stock first. Then every loan is deleted, and
            // every reader's count becomes 0.
            dropOpenLoans(QStringLiteral("1 = 1"));
            db_.execute(QStringLiteral("delete from 借出记录"));
            recountReaders();
            break;
        case Kind::ReturnedLoans:
            db_.execute(QStringLiteral("delete from 借出记录 where 已还 = ?"), {kReturned});
            break;
        case Kind::Income:
            db_.execute(QStringLiteral("delete from 收入"));
            break;
        case Kind::AdminLog:
            db_.execute(QStringLiteral("delete from 管理员日志"));
            break;
        case Kind::Publishers:
            db_.execute(QStringLiteral("delete from 出版社名"));
            break;
        }
    });
}

} // namespace shelvar
