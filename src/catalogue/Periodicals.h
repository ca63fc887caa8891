#pragma once

#include "catalogue/BookList.h"
#include "catalogue/RowEdit.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace shelvar {

class Clock;
class Db;
struct LoginState;

// The periodical list's rules: its statements, the one-field search and
// deleting an issue. Its statements have the book list's shape.
class PeriodicalList {
public:
    explicit PeriodicalList(Db& db) : db_(db) {}

    // The list when the window opens, and 显示全部.
    static QString allSql();
    // The search field box's items.
    static QStringList searchFields();
    static QString incompleteText() { return QStringLiteral("请填写好查询条件!"); }

    // field: the field box's text; value: the value box's text, searched as
    // typed. Refused when either box is empty or the field is no column of 期刊.
    BookQuery search(const QString& field, const QString& value, bool exact) const;

    // Deletes the issue; throws DbError when refused.
    void deleteIssue(const QString& number) const;

private:
    Db& db_;
};

// Entering periodical issues into 期刊, one record per issue. The values are
// the entry window's boxes by the column each fills (出版时间 as "yyyy-MM-dd").
class PeriodicalEntry {
public:
    PeriodicalEntry(Db& db, const LoginState& state, const Clock& clock) : db_(db), state_(state), clock_(clock) {}

    static QString requiredText() { return QStringLiteral("字体加重的项目必须填写完整!"); }
    static QString savedText() { return QStringLiteral("保存完毕"); }

    // The boxes after clearing: 物品级别 "普通", 状态 "正常", 价格 "0",
    // 数量 "1", the rest empty (出版时间 is not among them: the picker keeps its date).
    static ColumnValues cleared();
    // The columns an issue already carrying this barcode (the trimmed text)
    // gives a new one: those of 名称, 物品级别, 出版社, 存放位置, 分类, 二级分类,
    // ISSN, 国内统一刊号, 邮发代号, 第几期, 总第几期, 价格, py and 简介 that are
    // not null. Nothing when no issue has the barcode.
    std::optional<ColumnValues> copiedFrom(const QString& barcode) const;

    // The refusal of the boxes, or empty text when they can be stored: the
    // required ones (编号, 名称, 条形码, 数量, 价格, 物品级别) must hold more
    // than blanks, 数量 a whole number and 价格 a number.
    static QString check(const ColumnValues& typed);
    // Stores the issue (texts trimmed, 借出次数 0, 入库时间 today, 登记人 the
    // operator). Throws DbError when the database refuses it (a 编号 stored already).
    void store(const ColumnValues& typed) const;

private:
    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
};

// Changing one stored issue from the edit window: only the columns the
// operator changed are written.
class PeriodicalEdit {
public:
    explicit PeriodicalEdit(Db& db) : db_(db) {}

    static QStringList editedColumns();
    // The issue's values, or nothing when no issue has the number.
    std::optional<ColumnValues> load(const QString& number) const;
    // The refusal of the values, or empty text when they can be stored.
    static QString check(const ColumnValues& after);
    // Throws ChangeRefused when the issue is gone, DbError when refused.
    void save(const QString& originalNumber, const ColumnValues& before, const ColumnValues& after) const;

private:
    Db& db_;
};

} // namespace shelvar
