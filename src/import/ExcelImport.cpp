/*
 * Turns spreadsheet rows into insert statements for four tables: books, readers, periodicals and
 * loans. Each ImportTable holds one ColumnRule per sheet column plus fixed values, the statement's
 * column order, and the indexes used for the stop, skip, key and description checks. convert turns
 * a cell into a bound value and a display text by its rule and fallback. SheetImporter builds the
 * insert once, cleans each row once through a one-row cache, and answers endsAt, skips, importRow,
 * statementShown and describe from that cache. RecordNumbering can replace the first column with
 * generated numbers, and SheetRows hands out sheet rows with their 1-based numbers.
 */
#include "import/ExcelImport.h"

#include "db/Clock.h"
#include "db/Db.h"
#include "db/Money.h"
#include "db/TextHelpers.h"
#include "spreadsheet/WorkbookReader.h"

#include <QRegularExpression>

namespace shelvar::import {

namespace {

ColumnRule text(const char* name, const char* target = nullptr)
{
    ColumnRule c;
    c.listName = QString::fromUtf8(name);
    c.target = QString::fromUtf8(target ? target : name);
    return c;
}

ColumnRule trimmed(const char* name, const char* target = nullptr)
{
    ColumnRule c = text(name, target);
    c.trim = true;
    return c;
}

ColumnRule orElse(ColumnRule c, const char* fallback)
{
    c.fallback = QString::fromUtf8(fallback);
    return c;
}

ColumnRule converted(ColumnRule c, Rule rule, const char* fallback, Form form)
{
    c.rule = rule;
    c.fallback = QString::fromUtf8(fallback);
    c.form = form;
    return c;
}

ColumnRule today(ColumnRule c, Form form = Form::D)
{
    c.rule = Rule::Date;
    c.fallbackKind = Default::Today;
    c.form = form;
    return c;
}

// A fixed rule has no sheet column. Its list name is cleared, sheetColumns and listB leave it out,
// and convert ignores the cell and yields the fallback value.
ColumnRule fixed(const char* target, const char* value, Rule rule = Rule::Text, Form form = Form::S)
{
    ColumnRule c = text("", target);
    c.listName.clear();
    c.fixed = true;
    c.rule = rule;
    c.fallback = QString::fromUtf8(value);
    c.form = form;
    return c;
}

QStringList names(const char* commaSeparated) { return QString::fromUtf8(commaSeparated).split(u','); }

ImportTable books()
{
    ImportTable t{ImportKind::Books, QStringLiteral("图书"), {}, {}, {}};
    t.columns = {
        text("编号"),
        orElse(trimmed("条形码"), "n"),
        orElse(trimmed("名称"), "n"),
        text("分类"),
        text("出版社"),
        text("作者"),
        converted(text("价格"), Rule::Money, "0", Form::N),
        text("ISBN", "isbn"),
        converted(text("数量"), Rule::Int, "1", Form::S),
        text("存放位置"),
        text("分类号"),
        text("简介"),
        text("二级分类"),
        text("出版时间"),
        orElse(text("页数"), "0"),
        text("译者"),
        text("版次"),
        text("索书号"),
        text("py"),
        converted(text("种次号", "zch"), Rule::Int, "0", Form::S),
        text("币种"),
        text("物品级别"),
        converted(text("借出次数"), Rule::Int, "0", Form::S),
        text("登记人"),
        today(text("入库时间")),
        text("密级"),
        text("附件"),
        text("来源"),
        text("捐赠人"),
        text("图片地址"),
        text("绝对地址"),
        fixed("状态", "正常"),
    };
    // statementOrder lists target names, not sheet names, and may differ from the order of
    // columns; SheetImporter maps each name to its column index.
    t.statementOrder = names("编号,条形码,名称,出版社,分类号,分类,二级分类,存放位置,索书号,作者,译者,数量,价格,出版时间,"
                             "页数,isbn,版次,借出次数,状态,简介,py,zch,币种,物品级别,登记人,入库时间,密级,附件,来源,"
                             "捐赠人,图片地址,绝对地址");
    // memoA and memoB index into columns; here they pick 条形码 and 名称 for describe.
    t.memoA = 1;
    t.memoB = 2;
    return t;
}

ImportTable periodicals()
{
    ImportTable t{ImportKind::Periodicals, QStringLiteral("期刊"), {}, {}, {}};
    t.columns = {
        text("编号"),
        orElse(trimmed("名称"), "n"),
        orElse(trimmed("条形码"), "n"),
        orElse(text("物品级别"), "普通"),
        text("分类"),
        text("二级分类"),
        text("出版社"),
        text("存放位置"),
        converted(text("数量"), Rule::Int, "1", Form::S),
        text("ISSN"),
        text("拼音", "py"),
        text("国内统一刊号"),
        text("邮发代号"),
        text("出版时间"),
        text("第几期"),
        today(text("入库时间")),
        text("总第几期"),
        converted(text("价格"), Rule::Money, "0", Form::N),
        text("币种"),
        converted(text("借出次数"), Rule::Int, "0", Form::S),
        orElse(text("状态"), "正常"),
        text("来源"),
        text("捐赠人"),
        text("简介"),
        text("图片地址"),
        text("绝对地址"),
        text("登记人"),
    };
    t.statementOrder = names("编号,名称,条形码,物品级别,分类,二级分类,出版社,存放位置,数量,ISSN,py,国内统一刊号,邮发代号,"
                             "出版时间,第几期,入库时间,总第几期,价格,币种,借出次数,状态,来源,捐赠人,简介,登记人,图片地址,"
                             "绝对地址");
    // Because 名称 and 条形码 swap places in this column list, the indexes swap too, so describe still
    // shows the barcode first, then the name.
    t.memoA = 2;
    t.memoB = 1;
    return t;
}

ImportTable readers()
{
    ImportTable t{ImportKind::Readers, QStringLiteral("读者库"), {}, {}, {}};
    ColumnRule importedBy = trimmed("登记人");
    importedBy.fallbackKind = Default::ImportedBy;
    t.columns = {
        text("读者编号"),
        trimmed("读者姓名"),
        trimmed("性别"),
        orElse(trimmed("类别"), "普通"),
        trimmed("单位部门"),
        trimmed("住址"),
        trimmed("联系电话"),
        trimmed("班级"),
        trimmed("院系"),
        trimmed("有效证件"),
        trimmed("证件号码"),
        trimmed("备注"),
        trimmed("读者卡号", "CardId"),
        converted(trimmed("累计借阅次数"), Rule::Int, "0", Form::N),
        today(trimmed("登记日期")),
        converted(trimmed("有效期"), Rule::Date, "2049-12-10", Form::S),
        converted(trimmed("卡内金额"), Rule::Money, "0", Form::N),
        importedBy,
        trimmed("拼音", "py"),
        fixed("未还数量", "0", Rule::Int, Form::N),
        fixed("状态", "正常"),
        fixed("密码", "6039"),
    };
    t.statementOrder = names("读者编号,读者姓名,性别,类别,单位部门,住址,联系电话,班级,院系,有效证件,证件号码,累计借阅次数,"
                             "未还数量,有效期,状态,备注,密码,卡内金额,登记人,CardId,登记日期,py");
    // Indexes 0 and 1 are 读者编号 and 读者姓名; an empty cleaned value in either ends the whole import
    // through endsAt.
    t.stopOrSkipA = 0;
    t.stopOrSkipB = 1;
    t.memoA = 0;
    t.memoB = 1;
    return t;
}

ImportTable loans()
{
    ImportTable t{ImportKind::Loans, QStringLiteral("借出记录"), {}, {}, {}};
    auto money = [](const char* name) { return converted(trimmed(name), Rule::Money, "0", Form::N); };
    auto date = [](const char* name, const char* fallback) {
        return converted(trimmed(name), Rule::Date, fallback, Form::D);
    };
    ColumnRule returned = trimmed("已还");
    returned.rule = Rule::YesNo;
    t.columns = {
        trimmed("读者编号"),
        orElse(trimmed("读者卡号CardId", "cardId"), "n"),
        trimmed("读者姓名"),
        trimmed("条形码"),
        trimmed("编号"),
        trimmed("名称"),
        orElse(trimmed("类别"), "图书"),
        orElse(trimmed("物品级别"), "普通"),
        money("价格"),
        orElse(trimmed("附件"), "n"),
        date("借阅日期", "1999-1-1"),
        date("归还日期", "2000-1-1"),
        date("应还日期", "2000-2-1"),
        returned,
        money("租金"),
        money("押金"),
        money("罚金"),
        converted(trimmed("实际租期"), Rule::Int, "0", Form::N),
        money("实际租金"),
        trimmed("借阅经手人"),
        trimmed("归还经手人"),
        trimmed("物品状况"),
        money("赔偿金额"),
        trimmed("归还备注"),
    };
    // Loans insert their columns in sheet order, so the statement order is simply each rule's
    // target.
    for (const ColumnRule& c : t.columns)
        t.statementOrder << c.target;
    // Not numbered: the first column keeps its cleaned value instead of going through
    // RecordNumbering.
    t.numbered = false;
    // Index 4 is 编号 and 5 is 名称. skips drops a loan row whose cleaned 编号 or 名称 is empty, and
    // importRow refuses one with an empty 编号.
    t.keyColumn = 4;
    t.stopOrSkipA = 4;
    t.stopOrSkipB = 5;
    t.memoA = 0;
    t.memoB = 5;
    return t;
}

// listB gets the sheet names of the non-fixed columns, in column order.
ImportTable withListB(ImportTable t)
{
    for (const ColumnRule& c : t.columns)
        if (!c.fixed)
            t.listB << c.listName;
    if (t.kind == ImportKind::Periodicals)
        for (int i = 0; i < 4; ++i)
            t.listB << QStringLiteral("n"); // entries that stand for no column
    return t;
}

// A value as the bound parameter and as the text the shown statement writes.
struct Cleaned {
    QVariant bound;
    QString text;
};

Cleaned convert(const ColumnRule& c, const QString& raw, const Clock& clock, const QString& operatorName)
{
    // A fixed column ignores its cell, so it always ends at its fallback; trimming applies only to
    // rules marked trim.
    const QString cell = c.fixed ? QString() : (c.trim ? raw.trimmed() : raw);
    // Today and ImportedBy take priority over the stored fallback. Otherwise the fallback text
    // goes through the column's rule, so "2049-12-10" under Date becomes that date; with no
    // fallback an empty string is used.
    auto fallback = [&]() -> Cleaned {
        switch (c.fallbackKind) {
        case Default::Today: {
            const QDate d = clock.today();
            return {d, d.toString(QStringLiteral("yyyy-MM-dd"))};
        }
        case Default::ImportedBy: {
            const QString by = operatorName + QStringLiteral(" 导入的");
            return {by, by};
        }
        case Default::Value:
            break;
        }
        const QString v = c.fallback.value_or(QString());
        switch (c.rule) {
        case Rule::Int:
            return {v.toInt(), v};
        case Rule::Money:
            // An unparsable Money fallback becomes a default Money. A Date fallback that readDate
            // rejects becomes an invalid QDate, while the text still shows the fallback string.
            return {QVariant::fromValue(Money::parse(v).value_or(Money{})), v};
        case Rule::Date:
            return {readDate(v).value_or(QDate()), v};
        case Rule::Text:
        case Rule::YesNo:
            break;
        }
        return {v, v};
    };
    switch (c.rule) {
    case Rule::Text:
        // A text cell falls back only when it is empty and a default exists; otherwise the empty
        // string itself is bound. For example, a books row with an empty 条形码 gets "n".
        if (cell.isEmpty() && (c.fallback || c.fallbackKind != Default::Value))
            return fallback();
        return {cell, cell};
    case Rule::YesNo: {
        // Only exactly 是 stays 是; any other text, including an empty cell, becomes 否.
        const QString v = cell == QStringLiteral("是") ? cell : QStringLiteral("否");
        return {v, v};
    }
    case Rule::Int: {
        bool ok = false;
        // Parsed as a base-10 integer. Something like "12abc", or an empty cell, falls back, so an
        // empty 数量 becomes 1.
        const int n = cell.trimmed().toInt(&ok, 10);
        if (!ok)
            return fallback();
        // The text is rebuilt from the number, so a cell " 007" binds 7 and also shows 7.
        return {n, QString::number(n)};
    }
    case Rule::Money: {
        const std::optional<Money> m = Money::parse(cell.trimmed());
        if (!m)
            return fallback();
        // The shown text is Money's own formatting of the parsed amount, not the cell as typed.
        return {QVariant::fromValue(*m), m->toString()};
    }
    case Rule::Date: {
        const std::optional<QDate> d = readDate(cell);
        if (!d)
            return fallback();
        // A cell with a time part keeps only the date.
        return {*d, d->toString(QStringLiteral("yyyy-MM-dd"))};
    }
    }
    return {cell, cell};
}

std::pair<QVariantList, QStringList> cleanRowWithText(const ImportTable& table, const QStringList& cells,
                                                      const Clock& clock, const QString& operatorName)
{
    QVariantList bound;
    QStringList texts;
    for (int i = 0; i < table.columns.size(); ++i) {
        // cells.value(i) gives an empty string past the end of a short row, so missing trailing
        // cells take their fallbacks.
        const Cleaned v = convert(table.columns[i], cells.value(i), clock, operatorName);
        bound << v.bound;
        texts << v.text;
    }
    return {bound, texts};
}

} // namespace

const ImportTable& ImportTable::of(ImportKind kind)
{
    // Built once on first use. The array is indexed by int(kind), so its order has to follow the
    // enum's values.
    static const ImportTable tables[] = {withListB(books()), withListB(readers()), withListB(periodicals()),
                                         withListB(loans())};
    return tables[int(kind)];
}

int ImportTable::sheetColumns() const
{
    int n = 0;
    for (const ColumnRule& c : columns)
        n += c.fixed ? 0 : 1;
    return n;
}

RecordNumbering::RecordNumbering(bool byDateTime, bool fromStart, const QString& start, QDateTime now)
    : byDateTime_(byDateTime), fromStart_(fromStart), stamp_(now.toString(QStringLiteral("yyMMddhhmm")))
{
    // Only the digits of start are kept, and leading zeros are stripped down to one digit.
    // "A-0042" gives "42", "000" gives "0", and a start with no digits gives "0".
    QString digits;
    for (const QChar c : start)
        if (c.isDigit())
            digits += c;
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    running_ = digits.isEmpty() ? QStringLiteral("0") : digits;
}

QString RecordNumbering::next(qint64 row, const QString& cellText)
{
    // When numbering is off, the sheet's own first-cell text passes through.
    if (!active())
        return cellText;
    // By date-time, each number is the ten-digit stamp followed by the row number, so row 7 ends
    // in 7.
    if (byDateTime_) {
        running_ = stamp_ + QString::number(row);
        startPending_ = false;
    }
    // From a start value, the first call returns that value itself and each later call adds one:
    // start "0099" gives 99, 100, 101.
    if (fromStart_) {
        if (startPending_)
            startPending_ = false; // the first row takes the start value itself
        else
            running_ = increment(running_);
    }
    return running_;
}

// Adds one to a decimal digit string without converting it, so numbers longer than any integer
// type still work: "199" gives "200", and "99" carries out to "1" + "00" = "100".
QString RecordNumbering::increment(const QString& decimal)
{
    QString out = decimal;
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (out[i] != u'9') {
            out[i] = QChar(out[i].unicode() + 1);
            return out;
        }
        out[i] = u'0';
    }
    return QStringLiteral("1") + out;
}

std::optional<QDate> readDate(const QString& text)
{
    // Accepts a four-digit year, month and day separated by -, /, . or 年 and 月, with an optional 日
    // and an optional time after a space or T. Surrounding blanks are allowed; anything else on
    // the line rejects the cell.
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?"
        "(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.\\d+)?)?)?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // QDate rejects impossible dates such as month 13 or day 31 of a 30-day month, and those cells
    // read as no date.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    // The time is only validated, so hour 25 rejects the cell, and is then discarded.
    if (m.hasCaptured(4)) {
        const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!t.isValid())
            return std::nullopt;
    }
    return d;
}

QVariantList cleanRow(const ImportTable& table, const QStringList& cells, const Clock& clock,
                      const QString& operatorName)
{
    return cleanRowWithText(table, cells, clock, operatorName).first;
}

SheetRows::SheetRows(const SheetData& sheet, int width) : sheet_(sheet), width_(width) {}

// The first sheet row is not counted, and a sheet with no rows gives 0 rather than −1.
std::optional<qint64> SheetRows::size() const { return std::max(0, sheet_.rowCount() - 1); }

bool SheetRows::next(SourceRow& row)
{
    if (at_ >= sheet_.rowCount())
        return false;
    // number is at_ + 1, the 1-based sheet row; the importer's cache and the date-time numbering
    // both use it.
    row.number = at_ + 1;
    row.cells.clear();
    // Exactly width_ cells are read for every row, whatever the sheet's own width.
    for (int c = 0; c < width_; ++c)
        row.cells << cellText(sheet_.cell(at_, c));
    ++at_;
    return true;
}

SheetImporter::SheetImporter(const ImportTable& table, RecordNumbering numbering, const Clock& clock,
                             QString operatorName, QString dbKind)
    : table_(table), numbering_(std::move(numbering)), clock_(clock), operatorName_(std::move(operatorName)),
      dbKind_(std::move(dbKind))
{
    // statementColumns_ receives, in statement order, the index of each column whose target
    // matches.
    for (const QString& target : table_.statementOrder) {
        for (int i = 0; i < table_.columns.size(); ++i)
            if (table_.columns[i].target == target)
                statementColumns_ << i;
    }
    const QString columns = table_.statementOrder.join(u',');
    QStringList marks;
    for (int i = 0; i < statementColumns_.size(); ++i)
        marks << QStringLiteral("?");
    // One '?' per mapped column. The text is built once here, and importRow binds each row's
    // values to it.
    insert_ = QStringLiteral("insert into %1(%2) values(%3)").arg(table_.table, columns, marks.join(u','));
    shownInsert_ = QStringLiteral("insert into %1(%2)\nvalues(").arg(table_.table, columns);
}

const QVariantList& SheetImporter::cleaned(const SourceRow& row) const
{
    // The cache is keyed by row number, so the several calls made for one row clean it only once.
    // That matters because numbering_.next advances the running number each time it is called.
    if (cachedRow_ == row.number)
        return cache_;
    QStringList cells;
    for (const QVariant& v : row.cells)
        cells << v.toString();
    auto [bound, texts] = cleanRowWithText(table_, cells, clock_, operatorName_);
    if (table_.numbered) {
        // The first column takes the generated number, or the cell's own text when numbering is
        // off.
        const QString number = numbering_.next(row.number, cells.value(0));
        bound[0] = number;
        texts[0] = number;
    }
    cache_ = bound;
    cachedTexts_ = texts;
    cachedRow_ = row.number;
    return cache_;
}

bool SheetImporter::endsAt(const SourceRow& row) const
{
    if (table_.kind != ImportKind::Readers)
        return false;
    // Called only to fill cachedTexts_; its return value isn't needed.
    cleaned(row);
    return cachedTexts_.value(table_.stopOrSkipA).isEmpty() || cachedTexts_.value(table_.stopOrSkipB).isEmpty();
}

bool SheetImporter::skips(const SourceRow& row) const
{
    if (table_.kind == ImportKind::Loans) {
        cleaned(row);
        return cachedTexts_.value(table_.stopOrSkipA).isEmpty() || cachedTexts_.value(table_.stopOrSkipB).isEmpty();
    }
    // For the other kinds, only a row whose cells are all blank after trimming is skipped.
    for (const QVariant& v : row.cells)
        if (!v.toString().trimmed().isEmpty())
            return false;
    return true; // a wholly empty row inside the used range
}

void SheetImporter::importRow(Db& db, const SourceRow& row)
{
    const QVariantList& values = cleaned(row);
    // The check uses the cleaned text, so a key filled in by a fallback passes; the message names
    // the sheet column.
    if (cachedTexts_.value(table_.keyColumn).isEmpty())
        throw RowRefused(QStringLiteral("%1为空,该行没有导入。").arg(table_.columns[table_.keyColumn].listName));
    // Values are reordered into the statement's column order before binding.
    db.execute(insert_, inStatementOrder(values));
}

QVariantList SheetImporter::inStatementOrder(const QVariantList& values) const
{
    QVariantList ordered;
    ordered.reserve(statementColumns_.size());
    for (int i : statementColumns_)
        ordered << values[i];
    return ordered;
}

QString SheetImporter::statementShown(const SourceRow& row) const
{
    cleaned(row);
    const QString quote = SqlQuote(dbKind_);
    const QString dateDelimiter = SqlDateDelim(dbKind_);
    QStringList written;
    for (int i : statementColumns_) {
        // Each value gets the delimiter its column's form asks for: SqlQuote for S, SqlDateDelim
        // for D, and nothing for N, so a money column shows bare as, for example, 0.
        const QString& v = cachedTexts_[i];
        switch (table_.columns[i].form) {
        case Form::S:
            written << quote + v + quote;
            break;
        case Form::D:
            written << dateDelimiter + v + dateDelimiter;
            break;
        case Form::N:
            written << v;
            break;
        }
    }
    return shownInsert_ + written.join(u',') + u')';
}

QString SheetImporter::describe(const SourceRow& row) const
{
    cleaned(row);
    // The two texts are joined by a blank; for books that is the barcode followed by the name.
    return cachedTexts_.value(table_.memoA) + u' ' + cachedTexts_.value(table_.memoB);
}

QStringList summaryLines(const ImportResult& result)
{
    // The first two lines always appear; the skipped, stopped and cancelled lines are added only
    // when they apply.
    QStringList lines{QStringLiteral("成功导入了%1行").arg(result.imported),
                      QStringLiteral("导入失败了%1行").arg(result.failed.size())};
    if (result.skipped > 0)
        lines << QStringLiteral("跳过了%1行(空行,或缺少编号或名称)").arg(result.skipped);
    if (result.stoppedAt)
        lines << QStringLiteral("第%1行的读者编号或读者姓名为空,导入到此为止,从该行起%2行没有导入")
                     .arg(*result.stoppedAt)
                     .arg(result.notRead);
    if (result.cancelled)
        lines << QStringLiteral("导入已取消,还有%1行没有导入").arg(result.notRead);
    return lines;
}

} // namespace shelvar::import
