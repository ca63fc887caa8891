/*
 * Builds and checks the boxes of a book being catalogued and stores it in 图书. save checks the
 * boxes first and returns a refusal, with the box to focus, before anything is written. Only when
 * every check passes does store run: once for a single record, or once per copy with the separator
 * and the copy's index appended to the number. Each store is its own database unit. When a 种次号
 * must be taken, the unit locks the class, reads the class's highest zch and inserts, so a refused
 * copy leaves the other copies stored. SaveResult reports the outcome of each copy, and AutoNumber
 * keeps a prefix and a zero-padded counter that advance moves on after a save.
 */
#include "catalogue/BookEntry.h"

#include "catalogue/FormBoxes.h"
#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "db/Money.h"
#include "db/TextHelpers.h"
#include "marc/MarcRecords.h"

#include <QRegularExpression>
#include <limits>

namespace shelvar {

namespace {

// True only for non-empty text made of the ASCII digits 0 to 9. Signs, blanks, other Unicode
// digits and the empty text all fail.
bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A whole number from a box that takes only digits: nothing for blanks,
// other characters or a value past what the column holds.
std::optional<qint64> wholeNumber(const QString& text, qint64 max)
{
    // At most 18 characters keeps toLongLong inside qint64, whose maximum has 19 digits, so the
    // comparison with max never sees an overflowed value. For example, "0042" gives 42, while "4
    // 2" and "-3" give nothing.
    const QString t = text.trimmed();
    if (!allDigits(t) || t.size() > 18)
        return std::nullopt;
    const qint64 v = t.toLongLong();
    if (v > max)
        return std::nullopt;
    return v;
}

// A NULL column becomes an empty QString, so every box of a loaded book holds text.
QString text(const QSqlRecord& r, const char* column)
{
    const QVariant v = r.value(QString::fromUtf8(column));
    return v.isNull() ? QString() : v.toString();
}

} // namespace

BookRecord withCatalogueRecord(BookRecord b, const marc::BookPreview& found)
{
    // These seven boxes are overwritten even when the record leaves them empty, and py is rebuilt
    // from the found title rather than from the typed one.
    b.title = found.名称;
    b.py = MakePy(found.名称);
    b.author = found.作者;
    b.classNo = found.分类号;
    b.publisher = found.出版社;
    b.published = found.出版时间;
    b.pages = found.页数;
    b.summary = found.提要;
    // A price that does not parse as Money keeps the typed price; a parsed price is written back
    // in Money's own text form.
    if (const std::optional<Money> price = Money::parse(found.价格.trimmed()))
        b.price = price->toString();
    // Each pair points at a box and at the record's value. A value of only blanks keeps the box,
    // and a kept value is copied untrimmed.
    for (auto [box, value] : {std::pair{&b.isbn, &found.isbn}, {&b.attachment, &found.附件}, {&b.category, &found.分类名}})
        if (!value->trimmed().isEmpty())
            *box = *value;
    return b;
}

BookRecord clearedBookRecord()
{
    BookRecord b;
    b.barcode = QStringLiteral("n");
    b.copies = QStringLiteral("1");
    b.pages = QStringLiteral("0");
    b.price = QStringLiteral("0");
    b.state = QStringLiteral("正常");
    b.level = QStringLiteral("普通");
    b.currency = QStringLiteral("人民币");
    b.document = QStringLiteral("n");
    b.source = QStringLiteral("购买");
    return b;
}

// ---- the outcome of a save

bool SaveResult::allStored() const
{
    // A box refusal means nothing was tried, so an empty copies list must not count as all stored.
    // Without a refusal, an empty list does give true.
    if (refused())
        return false;
    for (const CopyOutcome& c : copies)
        if (!c.stored)
            return false;
    return true;
}

QList<CopyOutcome> SaveResult::stored() const
{
    QList<CopyOutcome> out;
    for (const CopyOutcome& c : copies)
        if (c.stored)
            out << c;
    return out;
}

QString SaveResult::message() const
{
    if (refused())
        return refusal;
    if (allStored())
        return BookEntry::savedText();
    // Stored copies add only their number, refused ones add their refusal line too. For example,
    // three copies with copy 2 refused give that refusal, a blank line, "已保存 2 册: X.1, X.3" and
    // "未保存 1 册: X.2". A single record shows only its refusal.
    QStringList lines;
    QStringList storedNumbers, refusedNumbers;
    for (const CopyOutcome& c : copies) {
        if (c.stored) {
            storedNumbers << c.number;
        } else {
            lines << c.refusal;
            refusedNumbers << c.number;
        }
    }
    if (copies.size() > 1) {
        lines << QString();
        // With no copy stored, the list of numbers reads 无.
        lines << QStringLiteral("已保存 %1 册: %2").arg(storedNumbers.size()).arg(storedNumbers.isEmpty() ? QStringLiteral("无") : storedNumbers.join(QStringLiteral(", ")));
        lines << QStringLiteral("未保存 %1 册: %2").arg(refusedNumbers.size()).arg(refusedNumbers.join(QStringLiteral(", ")));
    }
    return lines.join(u'\n');
}

// ---- automatic numbering

QString AutoNumber::start(const QString& prefix, const QString& startValue)
{
    const QString t = startValue.trimmed();
    // Start values above half the qint64 maximum are refused. A refusal leaves the previous
    // prefix, width and counter in place.
    if (!wholeNumber(t, std::numeric_limits<qint64>::max() / 2))
        return QStringLiteral("起始值必须是整数!");
    counter_ = t.toLongLong();
    // The width counts leading zeros: "0009" gives width 4 and counter 9.
    width_ = int(t.size());
    prefix_ = prefix.trimmed();
    currentText_ = t;
    return {};
}

void AutoNumber::advance()
{
    ++counter_;
    // A number wider than width_ is not cut: counter 9999 at width 4 advances to "10000".
    currentText_ = QString::number(counter_).rightJustified(width_, u'0');
}

// ---- lookups

std::optional<CallNumber> BookEntry::nextCallNumber(const QString& classNo) const
{
    const QString cls = classNo.trimmed();
    if (cls.isEmpty())
        return std::nullopt;
    // A failed read leaves n at 0, and 0 or a negative highest number proposes 1. For example,
    // class "I247" with highest zch 12 gives "I247/13" and zch 13.
    int n = 0;
    try {
        n = highestZch(cls);
    } catch (const DbError&) {
        // An unreadable number proposes the first one; saving checks again.
    }
    const int next = n < 1 ? 1 : n + 1;
    return CallNumber{cls + u'/' + QString::number(next), next};
}

int BookEntry::highestZch(const QString& classNo) const
{
    const QVariant v = db_.scalar(QStringLiteral("select max(zch) from 图书 where 分类号 = ?"), {classNo});
    bool ok = false;
    // max() over a class without books is NULL, which fails toInt, so the result is 0.
    const int n = v.toInt(&ok);
    return ok ? n : 0;
}

void BookEntry::lockClass(const QString& classNo)
{
    const QString lock = db_.dialect().lockName();
    // A dialect without a lock statement returns an empty name, and then no lock is taken. The
    // lock key carries the class, so each class has its own lock.
    if (!lock.isEmpty())
        db_.scalar(lock, {QStringLiteral("图书.zch:") + classNo}); // a kept statement: one round trip
}

std::optional<Publisher> BookEntry::publisherOf(const QString& barcode) const
{
    // Prefixes of 2 to 7 digits after "9787", shortest first.
    QStringList keys;
    // Each key is "7-" plus 2 to 7 characters from index 4 of the barcode. For example,
    // 9787302123456 gives 7-30, 7-302 up to 7-302123. A short barcode gives shorter or repeated
    // keys, since mid stops at the end.
    for (int i = 2; i <= 7; ++i)
        keys << QStringLiteral("7-") + barcode.mid(4, i);
    QVariantList params;
    for (const QString& k : keys)
        params << k;
    const QList<QSqlRecord> rows = db_.all(
        QStringLiteral("select isbn, 出版社名 from 出版社名 where isbn in (?, ?, ?, ?, ?, ?)"), params);
    // All candidates come from one statement. The outer loop runs over the keys, shortest first,
    // so the shortest match wins whatever order the rows arrive in.
    for (const QString& k : keys)
        for (const QSqlRecord& r : rows)
            if (r.value(0).toString() == k)
                return Publisher{k, r.value(1).toString()};
    return std::nullopt;
}

std::optional<BookRecord> BookEntry::bookWithBarcode(const QString& barcode) const
{
    // The barcode is trimmed and at most one row is read. No order is given, so which of several
    // books comes back is left to the database.
    const auto r = db_.first(QStringLiteral("select * from 图书 where 条形码 = ?") + db_.dialect().limit(1),
                             {barcode.trimmed()});
    if (!r)
        return std::nullopt;
    BookRecord b;
    b.number = text(*r, "编号");
    b.barcode = text(*r, "条形码");
    b.title = text(*r, "名称");
    b.place = text(*r, "存放位置");
    b.publisher = text(*r, "出版社");
    b.category = text(*r, "分类");
    b.category2 = text(*r, "二级分类");
    b.classNo = text(*r, "分类号");
    b.copies = text(*r, "数量");
    b.pages = text(*r, "页数");
    b.author = text(*r, "作者");
    b.translator = text(*r, "译者");
    const QVariant price = r->value(QStringLiteral("价格"));
    // The price goes through Money so that the box shows it in Money's text form; a NULL price
    // stays empty.
    b.price = price.isNull() ? QString() : Money::fromVariant(price).toString();
    b.state = text(*r, "状态");
    b.level = text(*r, "物品级别");
    b.currency = text(*r, "币种");
    b.summary = text(*r, "简介");
    b.callNumber = text(*r, "索书号");
    b.zch = text(*r, "zch");
    b.isbn = text(*r, "isbn");
    b.published = text(*r, "出版时间");
    b.attachment = text(*r, "附件");
    b.edition = text(*r, "版次");
    b.document = text(*r, "图片地址");
    b.py = text(*r, "py");
    b.source = text(*r, "来源");
    b.donor = text(*r, "捐赠人");
    b.a1 = text(*r, "a1");
    b.a2 = text(*r, "a2");
    b.a3 = text(*r, "a3");
    return b;
}

QStringList BookEntry::pickList(const QString& table, const QString& column) const
{
    return pickListItems(db_, table, column);
}

// ---- ISBN conversions

std::optional<QString> BookEntry::isbnOfBarcode(const QString& barcode)
{
    QString digits = barcode;
    digits.remove(u'-');
    // Only a dash-free, all-digit 13-character barcode has its EAN-13 check digit tested, with
    // weights 1 and 3 alternating. For example, 978030640615 sums to 93 and needs check digit 7.
    // Any other input goes to Isbn13To10 as it is.
    if (digits.size() == 13 && allDigits(digits)) {
        int sum = 0;
        for (int i = 0; i < 12; ++i)
            sum += (digits.at(i).unicode() - '0') * (i % 2 ? 3 : 1);
        // The outer % 10 maps a sum ending in 0 to check digit 0 instead of 10.
        if ((10 - sum % 10) % 10 != digits.at(12).unicode() - '0')
            return std::nullopt;
    }
    return Isbn13To10(barcode);
}

std::optional<QString> BookEntry::barcodeOfIsbn(const QString& isbn)
{
    QString t = isbn;
    t.remove(u'-');
    // Only ten characters with nine leading digits are tested. The weights run from 10 down to 2,
    // the check character counts once (X or x as 10), and the total must divide by 11. For
    // example, 030640615 sums to 130, and 130 + 2 = 132 = 11 × 12. Other shapes go to Isbn10To13
    // untested.
    if (t.size() == 10 && allDigits(t.left(9))) {
        const QChar last = t.at(9);
        int check = -1;
        if (last.isDigit())
            check = last.unicode() - '0';
        else if (last == u'x' || last == u'X')
            check = 10;
        int sum = 0;
        for (int i = 0; i < 9; ++i)
            sum += (t.at(i).unicode() - '0') * (10 - i);
        // check stays -1 for any other last character, which refuses the ISBN.
        if (check < 0 || (sum + check) % 11 != 0)
            return std::nullopt;
    }
    return Isbn10To13(isbn);
}

// ---- saving

SaveResult BookEntry::save(const BookRecord& book, const CopyRequest& request)
{
    SaveResult result;
    result.separator = request.separator.trimmed();
    if (result.separator.isEmpty())
        result.separator = QStringLiteral(".");

    int count = 1;
    if (request.several) {
        const QString c = request.count.trimmed();
        if (c.isEmpty()) {
            result.refusal = countMissingText();
            result.focus = QStringLiteral("Edit19");
            return result;
        }
        // wholeNumber already refuses values above kMaxCopies, so "1000" fails here; the test for
        // less than 1 refuses "0".
        const auto n = wholeNumber(c, kMaxCopies);
        if (!n || *n < 1) {
            result.refusal = QStringLiteral("录入数量必须是 1 到 %1 之间的整数!").arg(kMaxCopies);
            result.focus = QStringLiteral("Edit19");
            return result;
        }
        count = int(*n);
    }

    // A box of blanks counts as empty.
    for (const QString* box : {&book.number, &book.title, &book.barcode, &book.copies, &book.level, &book.price}) {
        if (box->trimmed().isEmpty()) {
            result.refusal = requiredText();
            return result;
        }
    }
    // This is the 数量 box, not the copy count; it must be a whole number that fits int.
    if (!wholeNumber(book.copies, std::numeric_limits<int>::max())) {
        result.refusal = QStringLiteral("数量必须是整数!");
        result.focus = QStringLiteral("Edit6");
        return result;
    }
    if (!Money::parse(book.price.trimmed())) {
        result.refusal = QStringLiteral("价格必须是数字!");
        result.focus = QStringLiteral("Edit7");
        return result;
    }
    // A blank 种次号 is allowed; a typed one must be at most the int maximum minus one.
    if (!book.zch.trimmed().isEmpty() && !wholeNumber(book.zch, std::numeric_limits<int>::max() - 1)) {
        result.refusal = QStringLiteral("种次号必须是整数!");
        result.focus = QStringLiteral("Edit18");
        return result;
    }

    // A single record keeps the typed 编号. Copies get 编号, the separator and k: "B100" with "." and
    // count 3 give B100.1, B100.2 and B100.3. A refused copy does not stop the copies after it.
    if (!request.several) {
        result.copies << store(book, book.number, false);
    } else {
        for (int k = 1; k <= count; ++k)
            result.copies << store(book, book.number + result.separator + QString::number(k), true);
    }
    return result;
}

CopyOutcome BookEntry::store(const BookRecord& book, const QString& number, bool numberEachCopy)
{
    CopyOutcome out;
    out.number = number;
    const QString classNo = book.classNo.trimmed();
    const QString typedZch = book.zch.trimmed();
    // One timestamp per record serves both 入库时间 and TmpA.
    const QDateTime now = clock_.now();
    try {
        out = db_.transact([&] {
            CopyOutcome o;
            o.number = number;
            o.callNumber = book.callNumber.trimmed();
            o.zch = typedZch;
            // A 种次号 is assigned only when there is a class number and either copies are being
            // numbered or a typed zch must be verified. Otherwise the typed 索书号 and 种次号 are stored
            // as they are.
            if (!classNo.isEmpty() && (numberEachCopy || !typedZch.isEmpty())) {
                // The class's numbers are read and taken in this unit, one
                // workstation at a time.
                lockClass(classNo);
                // The lock comes before the taken-check and the max read, so both happen under the
                // class's lock.
                const bool taken = !numberEachCopy
                    && db_.first(QStringLiteral("select 编号 from 图书 where 分类号 = ? and zch = ?"),
                                 {classNo, typedZch.toInt()});
                if (numberEachCopy || taken) {
                    // Copies are stored one unit after another, so each copy sees the copy before
                    // it: with highest 12, three copies get 13, 14 and 15.
                    o.zch = QString::number(highestZch(classNo) + 1);
                    o.callNumber = classNo + u'/' + o.zch;
                }
                if (taken)
                    o.renumbered = QStringLiteral("种次号 %1 已被其他图书使用, 已改为 %2, 索书号 %3")
                                       .arg(typedZch, o.zch, o.callNumber);
            }
            const QString level = book.level.trimmed().isEmpty() ? QStringLiteral("普通") : book.level.trimmed();
            // Typed NULL variants store an empty zch and an empty donor as NULL. A donor of only
            // blanks is not empty here, so it is stored as empty text.
            const QVariant zch = o.zch.isEmpty() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(o.zch.toInt());
            const QVariant donor = book.donor.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(book.donor.trimmed());
            // Dereferencing the parsed price relies on save having refused unparsable prices.
            // document fills both 图片地址 and 绝对地址 untrimmed, 借出次数 starts at 0, 登记人 is the current
            // admin, and TmpA is the time text followed by "+A".
            db_.execute(QStringLiteral(
                "insert into 图书(编号, 名称, 条形码, 索书号, 分类号, zch, 数量, 分类, 二级分类, 出版社, 存放位置, "
                "物品级别, 价格, 币种, 作者, 译者, 出版时间, isbn, 附件, 版次, 图片地址, 绝对地址, py, 页数, 简介, "
                "来源, a1, a2, a3, 捐赠人, 入库时间, 借出次数, 状态, 登记人, TmpA) "
                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {number, book.title.trimmed(), book.barcode.trimmed(), o.callNumber, classNo, zch,
                 book.copies.trimmed().toInt(), book.category.trimmed(), book.category2.trimmed(),
                 book.publisher.trimmed(), book.place.trimmed(), level,
                 QVariant::fromValue(*Money::parse(book.price.trimmed())), book.currency.trimmed(),
                 book.author.trimmed(), book.translator.trimmed(), book.published.trimmed(), book.isbn.trimmed(),
                 book.attachment.trimmed(), book.edition.trimmed(), book.document, book.document, book.py.trimmed(),
                 book.pages.trimmed(), book.summary.trimmed(), book.source.trimmed(), book.a1.trimmed(),
                 book.a2.trimmed(), book.a3.trimmed(), donor, now, 0, book.state.trimmed(), state_.currentAdmin,
                 now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("+A")});
            o.stored = true;
            return o;
        });
    } catch (const DbError& e) {
        // The key of 图书 refuses a number already stored (by this
        // workstation or, a moment ago, by another); the unit left nothing.
        out.stored = false;
        // The database's message stays unless a follow-up read finds the number already stored,
        // which replaces it with duplicateText. A failure of that read keeps the database's
        // message.
        out.refusal = e.message();
        try {
            if (db_.first(QStringLiteral("select 编号 from 图书 where 编号 = ?"), {number}))
                out.refusal = duplicateText(number);
        } catch (const DbError&) {
        }
    }
    return out;
}

} // namespace shelvar
