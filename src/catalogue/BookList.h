#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <utility>

namespace shelvar {

class Clock;
class Db;
struct LoginState;

// A statement for the book list with its values bound, or the message that
// refuses the conditions. An empty sql without a refusal means "do nothing".
struct BookQuery {
    QString sql;
    QVariantList params;
    QString refusal;
    QString field; // the column searched, as the field box shows it afterwards
    // The combination search's order, which the list takes as its sort.
    QString sortField;
    bool sortDescending = false;

    bool runs() const { return !sql.isEmpty(); }
};

// One condition of the combination search: a column, a comparison, a value.
struct BookCondition {
    QString field;
    QString op;
    QString value;
};

// The book list's rules: its statements, the one-field and the combination
// search, the totals over the whole catalogue, deleting a book, recommending
// one and correcting its stock.
class BookList {
public:
    explicit BookList(Db& db) : db_(db) {}

    // The list when the window opens: the first 2000 books by 编号 and 条形码.
    BookQuery initialQuery() const;
    // 显示全部.
    static QString allSql();
    // After book entry: the 100 books entered last.
    static QString newestSql();
    // The search field box's items and the combination search's fixed lists.
    static QStringList searchFields();
    static QStringList combinedFields();
    static QStringList combinedOperators();

    // field: the field box's text (blank means 编号); value: the value box's
    // text; dates only when 入库时间 is ticked (from and to, both at midnight).
    BookQuery search(const QString& field, const QString& value, bool exact,
                     std::optional<std::pair<QDate, QDate>> entered) const;
    // Nothing (no refusal either) when the first condition is incomplete; the
    // second counts only when both its field and its value are given.
    BookQuery combined(const BookCondition& first, const BookCondition& second, const QString& orderField,
                       const QString& direction) const;

    // "总记录数:n 总数量:n 总价格:m" over the whole table; a sum that is
    // null (an empty table) ends the text where it got to.
    QString totalsText() const;

    // Deletes the book; throws DbError when refused.
    void deleteBook(const QString& number) const;

    static QString reasonTooLongText() { return QStringLiteral("不能大于25个汉字或50个字符!"); }
    // Whether a recommendation's reason fits: at most 50 bytes in GBK.
    static bool reasonFits(const QString& reason);
    // Adds the book to the recommendations with the administrator and the
    // reason. Throws ChangeRefused when the book is gone, DbError when refused.
    void recommend(const QString& number, const QString& admin, const QString& reason) const;

private:
    // The column the operator named, as the table spells it, or nothing.
    std::optional<QString> bookColumn(const QString& typed) const;
    static QString unknownFieldText(const QString& typed);

    Db& db_;
};

// Correcting a book's stock: 数量 alone, with its administrator-log record,
// in one unit of work.
class StockCorrection {
public:
    StockCorrection(Db& db, const LoginState& state, const Clock& clock) : db_(db), state_(state), clock_(clock) {}

    static QString missingText() { return QStringLiteral("填写数量!"); }
    // The refusal of a typed quantity, or empty text when it can be stored.
    static QString check(const QString& typed);
    // Stores the quantity and logs "修改库存" with the book's barcode. Throws
    // ChangeRefused when the book is no longer there (nothing is logged).
    void store(const QString& number, const QString& typed) const;

private:
    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
};

} // namespace shelvar
