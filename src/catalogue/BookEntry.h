#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace shelvar {

namespace marc {
struct BookPreview;
}

class Clock;
class Db;
struct LoginState;

// The boxes of one book as the operator typed them.
struct BookRecord {
    QString number;      // 编号, stored as typed (not trimmed)
    QString barcode;     // 条形码
    QString title;       // 名称
    QString place;       // 存放位置
    QString publisher;   // 出版社
    QString category;    // 分类
    QString category2;   // 二级分类
    QString classNo;     // 分类号
    QString copies;      // 数量
    QString pages;       // 页数
    QString author;      // 作者
    QString translator;  // 译者
    QString price;       // 价格
    QString state;       // 状态
    QString level;       // 物品级别
    QString currency;    // 币种
    QString a2;
    QString summary;     // 简介
    QString callNumber;  // 索书号
    QString zch;         // 种次号
    QString isbn;
    QString published;   // 出版时间
    QString a1;
    QString attachment;  // 附件
    QString edition;     // 版次
    QString document;    // 图片地址 and 绝对地址, stored as typed
    QString py;          // 拼音
    QString source;      // 来源
    QString donor;       // 捐赠人
    QString a3;
};

// The boxes of a fresh entry: 条形码 "n", 数量 "1", 页数 and 价格 "0", 状态
// "正常", 物品级别 "普通", 币种 "人民币", 电子文档 "n", 来源 "购买", the rest
// empty (图书编号 too; the window keeps its own).
BookRecord clearedBookRecord();

// The boxes after a record found elsewhere (a catalogue searched online, a
// MARC record) is taken into them: title, author, class number, publisher,
// publication date, pages and summary are replaced, so that nothing of the
// previous book stays; the price only when it reads as money, and the ISBN,
// attachment and category only when the record has them. 拼音 follows the
// title; the number, barcode and the library's own boxes stay.
BookRecord withCatalogueRecord(BookRecord typed, const marc::BookPreview& found);

struct CallNumber {
    QString callNumber; // 索书号: the class, "/", the 种次号
    int zch = 0;        // 种次号
};

struct Publisher {
    QString isbn; // the publisher prefix as stored, "7-302"
    QString name; // 出版社名
};

// How the operator asked for numbers: several copies and the separator.
struct CopyRequest {
    bool several = false;   // 录入多册(数量)
    QString count;          // the copy-count box
    QString separator;      // 间隔字符; blank means "."
};

// What became of one record of a save.
struct CopyOutcome {
    QString number;     // 编号 of the record
    bool stored = false;
    QString refusal;    // why it was not stored
    QString callNumber; // 索书号 and 种次号 it was stored with
    QString zch;
    QString renumbered; // the operator's note when the typed 种次号 was taken meanwhile
};

struct SaveResult {
    // A refusal at a box: nothing was tried. focus names the box to go to.
    QString refusal;
    QString focus;
    QList<CopyOutcome> copies;
    QString separator; // the separator used, shown in its box

    bool refused() const { return !refusal.isEmpty(); }
    bool allStored() const;
    QList<CopyOutcome> stored() const;
    // The text to show: "保存完毕,请继续录入下一条!" when every record was
    // stored; otherwise the refusals and, for several copies, which copies
    // were stored and which were not.
    QString message() const;
};

// Numbers books one after another: the prefix, then a counter padded with
// zeros to the width of the start value ("A" and "0009" give A0009, A0010 …).
class AutoNumber {
public:
    // The 起始值 must be a whole number; returns the refusal, or empty text
    // when numbering is set up.
    QString start(const QString& prefix, const QString& startValue);
    // The 编号 that numbering puts into the box now.
    QString current() const { return prefix_ + currentText_; }
    // After a save: the next number.
    void advance();

    QString prefix() const { return prefix_; }
    int width() const { return width_; }
    qint64 counter() const { return counter_; }

private:
    QString prefix_;
    int width_ = 0;
    qint64 counter_ = 1;
    QString currentText_ = QStringLiteral("1");
};

// Cataloguing books into 图书: call numbers, the publisher from the ISBN
// barcode, books already holding a barcode, and saving one record per copy.
class BookEntry {
public:
    BookEntry(Db& db, const LoginState& state, const Clock& clock) : db_(db), state_(state), clock_(clock) {}

    static constexpr int kMaxCopies = 999;

    static QString savedText() { return QStringLiteral("保存完毕,请继续录入下一条!"); }
    static QString requiredText() { return QStringLiteral("字体加重的项目必须填写完整!"); }
    static QString countMissingText() { return QStringLiteral("请输入要录入的数量!"); }
    static QString duplicateText(const QString& number)
    {
        return QStringLiteral("保存失败, 因为数据库中已经有这个编号了 (") + number + u')';
    }

    // The next call number of a class: the highest 种次号 of its books plus
    // one, or 1 for a class without numbered books. Nothing for an empty class.
    std::optional<CallNumber> nextCallNumber(const QString& classNo) const;
    // The publisher whose prefix matches the digits after "9787" of the
    // barcode; of several, the shortest prefix.
    std::optional<Publisher> publisherOf(const QString& barcode) const;
    // A book that already carries this barcode (the first found).
    std::optional<BookRecord> bookWithBarcode(const QString& barcode) const;
    // The code tables' values for a pick list: "select <column> from <table>".
    QStringList pickList(const QString& table, const QString& column) const;

    // The 10-digit ISBN of a barcode being typed (empty while too short);
    // nothing when the barcode is a full EAN-13 whose check digit is wrong.
    static std::optional<QString> isbnOfBarcode(const QString& barcode);
    // The barcode of a 10-digit ISBN; nothing when its check character is wrong.
    static std::optional<QString> barcodeOfIsbn(const QString& isbn);

    // Checks the boxes and stores one record, or one record per copy, each in
    // its own unit of work. Copies take the class's next 种次号 in their
    // unit; a single record keeps the typed one unless another book of the
    // class took it meanwhile.
    SaveResult save(const BookRecord& book, const CopyRequest& copies);

private:
    CopyOutcome store(const BookRecord& book, const QString& number, bool numberEachCopy);
    int highestZch(const QString& classNo) const;
    void lockClass(const QString& classNo);

    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
};

} // namespace shelvar
