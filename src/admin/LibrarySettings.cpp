/*
 * Reads and writes the library's single settings row in 系统设置, plus the two workstation options
 * kept in de.ini. load maps columns into a LibrarySettingsRow, turning NULL amounts into empty
 * optionals and the one-hot focus columns into the two focus enums. save does the reverse with one
 * update of every column. The row update and the de.ini write run in one database unit, so a
 * de.ini that can't be saved undoes the row too.
 */
#include "admin/LibrarySettings.h"

#include "config/IniFile.h"
#include "db/Db.h"

#include <stdexcept>

namespace shelvar {

namespace {

// de.ini could not take the options; the unit that stored the row is undone.
struct SettingsFileRefused : std::runtime_error {
    // Thrown inside the unit so that Db::transact undoes the update. what() only says de.ini; the
    // operator's text is in message.
    explicit SettingsFileRefused(QString text) : std::runtime_error("de.ini"), message(std::move(text)) {}
    QString message;
};

QVariant optionalMoney(const std::optional<Money>& m)
{
    // An absent amount becomes a NULL typed as double, so the bound parameter still carries a
    // type.
    return m ? QVariant::fromValue(*m) : QVariant(QMetaType::fromType<double>());
}

} // namespace

const QList<SettingFlag>& LibrarySettings::flags()
{
    static const QList<SettingFlag> list{
        {"DBCheckBox1", "借出时打印清单", "借出时打印清单"},
        {"DBCheckBox2", "启用押金功能", "启用押金功能"},
        {"DBCheckBox3", "借阅数量限制功能", "借阅数量限制功能"},
        {"DBCheckBox4", "启用超期罚金", "启用超期罚金"},
        {"DBCheckBox5", "启用读者租金", "启用读者租金"},
        {"DBCheckBox6", "启用读者有效期", "启用读者有效期"},
        {"DBCheckBox7", "启用租金功能", "启用租金功能"},
        {"DBCheckBox8", "显示院系", "显示院系"},
        {"DBCheckBox9", "显示班级", "显示班级"},
        {"DBCheckBox10", "启用预定功能", "启用预定功能"},
        {"DBCheckBox11", "添加图书时条码重复自动显示数据", "添加图书时条码重复自动显示数据"}};
    return list;
}

LibrarySettingsRow LibrarySettings::load() const
{
    LibrarySettingsRow row;
    const auto r = db_.first(QStringLiteral("select * from 系统设置"));
    // Only the first row is read. With no row at all, every field stays empty and both focuses
    // stay None.
    if (!r)
        return row;
    auto text = [&](const char* column) { return r->value(QString::fromUtf8(column)).toString(); };
    auto money = [&](const char* column) -> std::optional<Money> {
        const QVariant v = r->value(QString::fromUtf8(column));
        return v.isNull() ? std::nullopt : std::optional(Money::fromVariant(v));
    };
    auto yes = [&](const char* column) { return r->value(QString::fromUtf8(column)).toBool(); };
    row.图书馆名 = text("图书馆名");
    row.地址 = text("地址");
    row.电话 = text("电话");
    row.负责人 = text("负责人");
    row.超期每日罚金 = money("超期每日罚金");
    row.开户费 = money("开户费");
    // A NULL multiple stays absent rather than becoming 0, so the window shows an empty box.
    if (const QVariant v = r->value(QStringLiteral("押金倍数")); !v.isNull())
        row.押金倍数 = v.toDouble();
    for (const SettingFlag& f : flags())
        row.flags.insert(QString::fromUtf8(f.column), yes(f.column));
    row.借阅证背面文字 = text("借阅证背面文字");
    row.WebNotice = text("WebNotice");
    row.a1 = text("a1");
    row.a2 = text("a2");
    row.a3 = text("a3");
    // A later true column wins.
    if (yes("归还焦点条形码"))
        row.returnFocus = ReturnFocus::Barcode;
    // For example, with both 归还焦点条形码 and 归还焦点读者编号 true, the return focus ends as ReaderNo.
    if (yes("归还焦点图书编号"))
        row.returnFocus = ReturnFocus::ItemNo;
    if (yes("归还焦点读者编号"))
        row.returnFocus = ReturnFocus::ReaderNo;
    if (yes("借阅焦点编号"))
        row.lendFocus = LendFocus::ItemNo;
    if (yes("借阅焦点条形码"))
        row.lendFocus = LendFocus::Barcode;
    return row;
}

LibrarySettings::Outcome LibrarySettings::save(LibrarySettingsRow row, IniFile& ini, bool barcodeWarning,
                                               bool remindOverdue)
{
    // row is a copy, so the trim and the 密级 default never reach the caller's row.
    row.a1 = row.a1.trimmed();
    if (row.a1.isEmpty())
        row.a1 = QStringLiteral("密级");
    // A missing fee is refused before anything is written, and feeMissing tells the window which
    // box to focus. 0 is accepted.
    if (!row.开户费) {
        Outcome refused;
        refused.message = QStringLiteral("开户费必须填写, \" 0 \" 代表不收取.");
        refused.feeMissing = true;
        return refused;
    }

    // columns and values grow in step and must keep the same order, because each ? binds by
    // position. That is 7 fixed columns, the 11 flags in flags() order, then 10 more: 28 in all.
    QStringList columns{"图书馆名", "地址", "电话", "负责人", "超期每日罚金", "押金倍数", "开户费"};
    QVariantList values{row.图书馆名, row.地址, row.电话, row.负责人, optionalMoney(row.超期每日罚金),
                        row.押金倍数 ? QVariant(*row.押金倍数) : QVariant(QMetaType::fromType<double>()),
                        QVariant::fromValue(*row.开户费)};
    for (const SettingFlag& f : flags()) {
        columns << QString::fromUtf8(f.column);
        values << row.flags.value(QString::fromUtf8(f.column));
    }
    columns << QStringLiteral("借阅证背面文字") << QStringLiteral("WebNotice") << QStringLiteral("a1")
            << QStringLiteral("a2") << QStringLiteral("a3") << QStringLiteral("归还焦点条形码")
            << QStringLiteral("归还焦点图书编号") << QStringLiteral("归还焦点读者编号") << QStringLiteral("借阅焦点编号")
            << QStringLiteral("借阅焦点条形码");
    // Each focus column is true only for the chosen value. At most one per group is stored true,
    // and None stores all of them false.
    values << row.借阅证背面文字 << row.WebNotice << row.a1 << row.a2 << row.a3
           << (row.returnFocus == ReturnFocus::Barcode) << (row.returnFocus == ReturnFocus::ItemNo)
           << (row.returnFocus == ReturnFocus::ReaderNo) << (row.lendFocus == LendFocus::ItemNo)
           << (row.lendFocus == LendFocus::Barcode);
    QStringList assignments;
    for (const QString& c : columns)
        assignments << c + QStringLiteral(" = ?");
    // The table holds exactly one row and has no key: the update is of that row.
    const QString sql = QStringLiteral("update 系统设置 set ") + assignments.join(QStringLiteral(", "));
    try {
        db_.transact([&] {
            // Fewer than one changed row means the table has no row; this ChangeRefused passes out
            // of save uncaught.
            if (db_.execute(sql, values) < 1)
                throw ChangeRefused(QStringLiteral("系统设置表里没有设置行，设置没有保存。"), sql);
            // de.ini is written only after the update succeeded, so a refused row never changes
            // it.
            const QString part1 = QStringLiteral("part1");
            ini.setValue(part1, QStringLiteral("BcCc"), barcodeWarning ? QStringLiteral("1") : QStringLiteral("0"));
            ini.setValue(part1, QStringLiteral("RemindYN"), remindOverdue ? QStringLiteral("1") : QStringLiteral("0"));
            if (!ini.save())
                throw SettingsFileRefused(QStringLiteral("设置文件写不进去，设置没有保存:\n%1\n%2").arg(ini.path(), ini.errorText()));
        });
    } catch (const SettingsFileRefused& e) {
        ini.load(); // forget the values that were not written
        // Only a de.ini failure comes back as an outcome; the unit has already undone the row
        // update.
        return {false, e.message, false};
    }
    return {true, QStringLiteral("新的设置重启软件后生效!"), false};
}

} // namespace shelvar
