/*
 * Gathers the reader operations the reader windows use: building a ReaderEntry from a row,
 * updating and registering readers, loading a photograph, building the list search, changing a
 * reader's state, and the card account's top-ups and charges. Writes that touch two tables run
 * inside transact, so the reader row and its income or log record are stored together. Single
 * statements run on their own.
 */
#include "readers/Readers.h"

#include "config/LoginState.h"
#include "db/AdminLog.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "db/TextHelpers.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace shelvar {

ReaderEntry readerEntryOf(const QSqlRecord& r)
{
    // Missing columns read as empty strings; the date and the photograph are converted separately.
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

void updateReader(Db& db, const QString& originalNo, const ReaderEntry& e, const QDateTime& registered)
{
    // Every column, including pic, 登记日期 and py, is rewritten from the entry in one statement keyed
    // by originalNo, so a changed number is stored too.
    db.execute(QStringLiteral(
        "update 读者库 set 读者编号 = ?, CardId = ?, 读者姓名 = ?, 性别 = ?, 类别 = ?, 单位部门 = ?, 有效证件 = ?, "
        "证件号码 = ?, 联系电话 = ?, 有效期 = ?, 班级 = ?, 院系 = ?, 住址 = ?, 备注 = ?, pic = ?, 登记日期 = ?, py = ? "
        "where 读者编号 = ?"),
        {e.number, e.cardId, e.name, e.sex, e.category, e.unit, e.paper, e.paperNo, e.phone,
         e.validUntil.isValid() ? QVariant(e.validUntil) : QVariant(), e.className, e.faculty, e.address, e.remark,
         e.photo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(e.photo),
         registered.isValid() ? QVariant(registered) : QVariant(), MakePy(e.name), originalNo});
}

ReaderEntry initialReaderEntry(const Clock& clock)
{
    ReaderEntry e;
    e.sex = QStringLiteral("男");
    e.category = QStringLiteral("普通");
    // Validity starts 14600 days after the clock's today; sex and category are preset to the
    // form's defaults.
    e.validUntil = clock.today().addDays(14600);
    return e;
}

Photo loadReaderPhoto(const QString& path)
{
    Photo out;
    const QFileInfo info(path);
    // A 2,621,440-byte file gives 2.50 and is refused.
    const double megabytes = double(info.size()) / 1048576.0;
    if (megabytes > 2.0) {
        out.refusal = QStringLiteral("添加失败:图片文件不能超过2MB,您选择的文件大小为:")
            + QString::number(megabytes, 'f', 2) + QStringLiteral("MB");
        return out;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // With auto-transform the image is rotated as its orientation metadata says; it is decoded at
    // full size.
    const QImage image = reader.read();
    if (image.isNull()) {
        out.refusal = QStringLiteral("这个文件不是能读的图片:\n%1\n(%2)").arg(path, reader.errorString());
        return out;
    }
    QBuffer buffer(&out.bmp);
    buffer.open(QIODevice::WriteOnly);
    // RGB32 drops any alpha before the image is encoded as BMP into out.bmp.
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP");
    return out;
}

QString ReaderRegistration::registerReader(const ReaderEntry& e)
{
    // Whitespace-only required fields count as empty and stop before any write.
    if (e.number.trimmed().isEmpty() || e.name.trimmed().isEmpty() || e.category.trimmed().isEmpty())
        return QStringLiteral("字体加重的项目必须填写!");
    const QDateTime now = clock_.now();
    db_.transact([&] {
        // The photograph and the entry stamp go in the same insert; an empty photograph is bound
        // as a typed byte-array null. The stamp is the time as yyyy-MM-dd hh:mm:ss followed by +A.
        db_.execute(QStringLiteral(
            "insert into 读者库(读者编号, CardId, 读者姓名, 性别, 类别, 有效证件, 证件号码, 联系电话, 登记日期, "
            "有效期, 班级, 院系, 单位部门, 住址, 备注, 登记人, 状态, 密码, 未还数量, 累计借阅次数, pic, TmpA) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {e.number.trimmed(), e.cardId.trimmed(), e.name.trimmed(), e.sex.trimmed(), e.category.trimmed(),
             e.paper.trimmed(), e.paperNo.trimmed(), e.phone.trimmed(), now, e.validUntil, e.className.trimmed(),
             e.faculty.trimmed(), e.unit.trimmed(), e.address.trimmed(), e.remark.trimmed(), state_.currentAdmin,
             QStringLiteral("正常"), QStringLiteral("6039"), 0, 0,
             e.photo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(e.photo),
             now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("+A")});
        // The fee row is written only for a positive fee and inside the same transaction, so when
        // either insert fails neither is kept.
        if (state_.开户费 > Money{}) {
            // The fee row keeps the number and name as typed, and the date alone.
            db_.execute(QStringLiteral("insert into 收入(项目, 时间, 读者编号, 读者姓名, 金额, 管理员) values (?, ?, ?, ?, ?, ?)"),
                        {QStringLiteral("开户费"), now.date(), e.number, e.name, QVariant::fromValue(state_.开户费),
                         state_.currentAdmin});
        }
    });
    return QStringLiteral("保存完毕");
}

ReaderQuery ReaderSearch::build(const QString& field, const QString& value, bool exact,
                                std::optional<std::pair<QDate, QDate>> registered) const
{
    ReaderQuery q;
    if ((field.trimmed().isEmpty() || value.isEmpty()) && !registered) {
        q.refusal = QStringLiteral("请填写好查询条件!");
        return q;
    }
    const QString dateCondition = QStringLiteral("登记日期 >= ? and 登记日期 <= ?");
    // No value means the date range is present, as the check above guarantees.
    if (value.isEmpty()) {
        q.sql = QStringLiteral("select * from 读者库 where ") + dateCondition;
        q.params = {registered->first, registered->second};
        return q;
    }
    QString column = field.trimmed();
    if (column == QStringLiteral("读者卡号")) {
        column = QStringLiteral("CardId");
        q.clearValueBox = true;
    }
    // A typed field must be one of the reader columns: it becomes part of the statement.
    const auto known = db_.knownColumn(QStringLiteral("读者库"), column);
    // Unknown columns and pic are refused, and the card-number flag is reset so the value box is
    // not cleared.
    if (!known || known->compare(QLatin1String("pic"), Qt::CaseInsensitive) == 0) {
        q.refusal = QStringLiteral("没有“%1”这个读者字段，请从列表中选择查询字段。").arg(column);
        q.clearValueBox = false;
        return q;
    }
    column = *known;
    if (exact) {
        q.sql = QStringLiteral("select * from 读者库 where %1 = ?").arg(column);
        q.params = {value};
    } else {
        // Percent signs and underscores in the value are matched as typed.
        QString pattern = value;
        // The backslash is doubled first so the escapes added after it stay single: a value of
        // 5%_a becomes 5\%\_a, and the bound pattern %5\%\_a%.
        pattern.replace(u'\\', QLatin1String("\\\\")).replace(u'%', QLatin1String("\\%")).replace(u'_', QLatin1String("\\_"));
        // Numbers and dates are matched on their text, alike on both engines.
        q.sql = QStringLiteral("select * from 读者库 where cast(%1 as text) %2 ? escape '\\'").arg(column, db_.dialect().like());
        q.params = {u'%' + pattern + u'%'};
    }
    if (registered) {
        q.sql += QStringLiteral(" and ") + dateCondition;
        q.params << registered->first << registered->second;
    }
    // Results are sorted by the first two columns of the table, since the statement selects *.
    q.sql += QStringLiteral(" order by 1,2");
    return q;
}

void changeReaderState(Db& db, const LoginState& state, const Clock& clock, const QString& readerNo,
                       const QString& readerName, const QString& newState, const QString& reason)
{
    db.transact([&] {
        // The state change and its log record commit together.
        db.execute(QStringLiteral("update 读者库 set 状态 = ? where 读者编号 = ?"), {newState, readerNo});
        adminlog::write(db, adminlog::kChangeState, clock.now(), state.currentAdmin,
                        adminlog::changeStateDetails(readerNo, readerName, newState, reason));
    });
}

std::optional<QSqlRecord> ReaderAccount::findReader(const QString& readerNo) const
{
    return db_.first(QStringLiteral("select * from 读者库 where 读者编号 = ?"), {readerNo});
}

ReaderAccount::TopUp ReaderAccount::topUp(const QString& readerNo, const QString& amountText, bool refund,
                                          const QString& remark)
{
    // Unparsable text counts as zero and is refused like 0.
    Money amount = Money::parse(amountText).value_or(Money{});
    if (amount.isZero())
        return {false, QStringLiteral("不能充0元!")};
    if (refund)
        amount = Money::parse(QStringLiteral("-") + amountText.trimmed()).value_or(-amount);
    const auto reader = findReader(readerNo);
    if (!reader)
        return {false, QStringLiteral("没有找到对应的记录!")};
    // The balance change and the 充值 income row commit together; the name comes from the row found
    // above.
    db_.transact([&] {
        // A relative update: a return posted meanwhile at another desk is not lost.
        db_.execute(QStringLiteral("update 读者库 set 卡内金额 = round(coalesce(卡内金额, 0) + ?, 4) where 读者编号 = ?"),
                    {QVariant::fromValue(amount), readerNo});
        db_.execute(QStringLiteral("insert into 收入(项目, 时间, 读者编号, 读者姓名, 金额, 管理员, 备注) values (?, ?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("充值"), clock_.now(), readerNo, reader->value(QStringLiteral("读者姓名")),
                     QVariant::fromValue(amount), state_.currentAdmin, remark});
    });
    return {true, QStringLiteral("充值成功!")};
}

void ReaderAccount::charge(const QString& item, const QString& amountText, const QString& remark)
{
    // Unparsable text is stored as a zero amount; no reader columns are written, only an income
    // row.
    const Money amount = Money::parse(amountText).value_or(Money{});
    db_.execute(QStringLiteral("insert into 收入(项目, 时间, 金额, 管理员, 备注) values (?, ?, ?, ?, ?)"),
                {item, clock_.now(), QVariant::fromValue(amount), state_.currentAdmin, remark});
}

} // namespace shelvar
