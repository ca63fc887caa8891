/*
 * Describes every code-table editor and applies their shared rules for listing, saving and
 * deleting rows. CodeTableConfig::all builds the twelve configurations once. A window looks up its
 * own configuration by object name through byWindow and hands it to a CodeTable, which turns the
 * boxes' texts into bound values and writes them through Db with insert, update or delete
 * statements. Table and column names in those statements come only from the configuration.
 */
#include "catalogue/CodeTable.h"

#include "config/LoginState.h"
#include "db/Db.h"
#include "db/Money.h"

namespace shelvar {

namespace {

using Kind = CodeField::Kind;
using NameBox = CodeTableConfig::NameBox;

// Builds a configuration with one text field captioned 名称; callers replace the fields when a table
// has more columns. Rows are told apart by that column unless keyColumn is set.
CodeTableConfig single(const char* window, const char* caption, const char* table, const char* column,
                       NameBox nameBox)
{
    CodeTableConfig c;
    c.windowClass = QString::fromLatin1(window);
    c.caption = QString::fromUtf8(caption);
    c.table = QString::fromUtf8(table);
    c.fields = {{QString::fromUtf8(column), QStringLiteral("名称"), Kind::Text}};
    c.nameBox = nameBox;
    return c;
}

} // namespace

const QList<CodeTableConfig>& CodeTableConfig::all()
{
    // The list is initialised once, on the first call, so every editor shares the same objects and
    // references to them stay valid.
    static const QList<CodeTableConfig> configs = [] {
        QList<CodeTableConfig> list;
        list << single("TBkKindFm", "分类设置", "分类", "名称", NameBox::InGroup);
        list << single("TBk2KindFm", "二级分类设置", "二级分类", "名称", NameBox::OwnState);

        CodeTableConfig pub = single("TPubFm", "出版社名设置", "出版社名", "出版社名", NameBox::InGroup);
        // Publishers are listed and keyed by id, so a publisher's name can change without losing
        // its row. Fields given without a kind are text.
        pub.fields = {{QStringLiteral("出版社名"), QStringLiteral("出版社名")},
                      {QStringLiteral("isbn"), QStringLiteral("ISBN")},
                      {QStringLiteral("出版地"), QStringLiteral("出版地")}};
        pub.gridColumns = {QStringLiteral("isbn"), QStringLiteral("出版社名"), QStringLiteral("出版地"), QStringLiteral("id")};
        pub.keyColumn = QStringLiteral("id");
        list << pub;

        list << single("TDepartMentFm", "单位/部门名称设置", "单位名称", "单位名称", NameBox::AlwaysEnabled);
        list << single("TPlaceFm", "存放位置名设置", "存放位置", "存放位置名", NameBox::AlwaysEnabled);
        list << single("TPaperFm", "证件名设置", "证件名", "证件名", NameBox::AlwaysEnabled);

        CodeTableConfig kind = single("TRdKindFm", "读者分类设置", "读者类别", "类别名", NameBox::InGroup);
        kind.fields = {{QStringLiteral("类别名"), QStringLiteral("读者类别名")},
                       {QStringLiteral("借阅天数"), QStringLiteral("借阅天数"), Kind::Integer},
                       {QStringLiteral("借阅数量限制"), QStringLiteral("数量限制"), Kind::Integer},
                       {QStringLiteral("租金"), QStringLiteral("租金"), Kind::Money}};
        // Reader kinds may be deleted down to no rows at all; only the row named 普通 is protected,
        // by its name.
        kind.keepOneRow = false;
        kind.protectedName = QStringLiteral("普通");
        kind.protectedMessage = QStringLiteral("(普通)不能删除！");
        list << kind;

        CodeTableConfig level = single("TRentLevelFm", "物品级别", "物品级别", "名称", NameBox::InGroup);
        level.fields = {{QStringLiteral("名称"), QStringLiteral("名称")},
                        {QStringLiteral("租金"), QStringLiteral("租金(元)"), Kind::Money},
                        {QStringLiteral("可借数量"), QStringLiteral("可借数量"), Kind::Integer}};
        level.gridColumns = {QStringLiteral("名称"), QStringLiteral("租金"), QStringLiteral("可借数量")};
        level.keepOneRow = false;
        level.protectedName = QStringLiteral("普通");
        level.protectedMessage = QStringLiteral("\"普通\"类型必须保留!");
        // A level's name cannot be changed once stored, so save leaves the name out of the update.
        level.nameLockedOnModify = true;
        level.note = QStringLiteral("(0 就是不限制)");
        list << level;

        list << single("TMoneyKindFm", "币种设置", "币种", "币种", NameBox::AlwaysEnabled);
        CodeTableConfig a1 = single("Ta1Fm", "a1", "a1", "名称", NameBox::AlwaysEnabled);
        // These three editors take their title from the login state through a pointer to member,
        // read each time title() is called.
        a1.captionSetting = &LoginState::a1;
        list << a1;
        CodeTableConfig a2 = single("Ta2Fm", "a2", "a2", "名称", NameBox::AlwaysEnabled);
        a2.captionSetting = &LoginState::a2;
        list << a2;
        CodeTableConfig a3 = single("Ta3Fm", "a3", "a3", "名称", NameBox::AlwaysEnabled);
        a3.captionSetting = &LoginState::a3;
        list << a3;
        return list;
    }();
    return configs;
}

const CodeTableConfig& CodeTableConfig::byWindow(const QString& windowClass)
{
    // The first configuration whose window class matches is returned; an unknown class throws
    // rather than returning a reference to nothing.
    for (const CodeTableConfig& c : all())
        if (c.windowClass == windowClass)
            return c;
    throw std::invalid_argument("no code table editor " + windowClass.toStdString());
}

QString CodeTableConfig::title(const LoginState& state) const
{
    return captionSetting ? state.*captionSetting : caption;
}

QString CodeTable::selectSql() const
{
    // With gridColumns set, only those columns are selected, e.g. select isbn, 出版社名, 出版地, id from
    // 出版社名 for publishers. Otherwise every column is selected.
    if (!config_.gridColumns.isEmpty())
        return QStringLiteral("select %1 from %2").arg(config_.gridColumns.join(QStringLiteral(", ")), config_.table);
    return QStringLiteral("select * from ") + config_.table;
}

int CodeTable::rowCount() const
{
    // The count is taken afresh on every call, so refuseDelete sees the current number of rows.
    return db_.scalar(QStringLiteral("select count(*) from ") + config_.table).toInt();
}

std::optional<QString> CodeTable::save(const QVariant& originalKey, const QStringList& values)
{
    // The name must be non-blank after trimming. The other fields are checked one by one below,
    // and the first bad one refuses the whole row before anything is written.
    if (values.isEmpty() || values.first().trimmed().isEmpty())
        return QStringLiteral("请填写完整！");
    QVariantList bound;
    for (int i = 0; i < config_.fields.size(); ++i) {
        const CodeField& f = config_.fields[i];
        const QString text = i < values.size() ? values[i].trimmed() : QString();
        // A blank or missing value after the name is bound as null. For example, a reader kind
        // saved with only its name binds the name, null, null, null.
        if (text.isEmpty() && i > 0) {
            bound << QVariant(); // only the name is required; the rest may stay empty
            continue;
        }
        switch (f.kind) {
        case Kind::Text:
            bound << (i == 0 ? values[i].trimmed() : text);
            break;
        case Kind::Integer: {
            bool ok = false;
            // The trimmed text must parse as a whole integer of at least 0. "12" binds 12, while
            // "-3" or "1.5" is refused with the field's caption, e.g. 借阅天数必须是不小于0的整数。
            const int n = text.toInt(&ok);
            if (!ok || n < 0)
                return QStringLiteral("%1必须是不小于0的整数。").arg(f.caption);
            bound << n;
            break;
        }
        case Kind::Money: {
            const auto m = Money::parse(text);
            if (!m || *m < Money{})
                return QStringLiteral("%1必须是不小于0的金额。").arg(f.caption);
            bound << QVariant::fromValue(*m);
            break;
        }
        }
    }
    QStringList columns;
    for (const CodeField& f : config_.fields)
        columns << f.column;
    // A null original key means the row is new: the insert has one placeholder per configured
    // column, bound in field order.
    if (originalKey.isNull()) {
        db_.execute(QStringLiteral("insert into %1(%2) values (%3)")
                        .arg(config_.table, columns.join(QStringLiteral(", ")),
                             QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                    bound);
        return std::nullopt;
    }
    QStringList sets;
    for (const QString& c : columns)
        sets << c + QStringLiteral(" = ?");
    // The first set clause and the first value are dropped together so placeholders and values
    // stay aligned. For example, a level update becomes set 租金 = ?, 可借数量 = ?, bound with the rent,
    // the count, then the original key.
    if (config_.nameLockedOnModify) {
        sets.removeFirst(); // the name box is not editable when changing a row
        bound.removeFirst();
    }
    // The original key is bound last to match the where clause. For tables keyed by name this is
    // the name before the change, so a renamed row is still found.
    bound << originalKey;
    db_.execute(QStringLiteral("update %1 set %2 where %3 = ?")
                    .arg(config_.table, sets.join(QStringLiteral(", ")), config_.key()),
                bound);
    return std::nullopt;
}

std::optional<QString> CodeTable::refuseDelete(const QString& name) const
{
    // The protected name is checked before the row count, so its own message takes precedence.
    if (!config_.protectedName.isEmpty() && name == config_.protectedName)
        return config_.protectedMessage;
    // Only tables with keepOneRow refuse to delete their last remaining row.
    if (config_.keepOneRow && rowCount() == 1)
        return QStringLiteral("至少留有一个！！");
    return std::nullopt;
}

QString CodeTable::deleteQuestion(const QString& firstColumn)
{
    return QStringLiteral("您是否要删除\" ") + firstColumn + QStringLiteral("\"");
}

void CodeTable::remove(const QVariant& key)
{
    // Deletes by the key column, which is id for publishers and the name column for every other
    // table.
    db_.execute(QStringLiteral("delete from %1 where %2 = ?").arg(config_.table, config_.key()), {key});
}

} // namespace shelvar
