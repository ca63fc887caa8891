#pragma once

// Small builders and tool runners shared by the report tests.

#include "report/PreparedReport.h"
#include "report/ReportTemplate.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace shelvar::test {

inline ReportObject textObject(QRectF rect, QString text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.rectMm = rect;
    o.text = std::move(text);
    o.alignment = align;
    return o;
}

inline ReportObject barcodeObject(QRectF rect, BarcodeKind kind, QString data, bool check = true)
{
    ReportObject o;
    o.kind = ObjectKind::Barcode;
    o.rectMm = rect;
    o.barcode = kind;
    o.text = std::move(data);
    o.checkCharacter = check;
    return o;
}

// A book list on A4 (margins 10 mm): page header 10, column header 8, rows 6,
// page footer 8 with the page's sum, summary 10 with the whole report's.
inline ReportTemplate bookListTemplate()
{
    ReportTemplate t;
    t.title = QStringLiteral("图书清单");
    t.addBand(BandKind::PageHeader, 10).objects = {textObject({0, 0, 190, 10}, QStringLiteral("打印时间 [DATE] [TIME]"))};
    t.addBand(BandKind::ColumnHeader, 8).objects = {
        textObject({0, 0, 40, 8}, QStringLiteral("图书编号")),
        textObject({40, 0, 100, 8}, QStringLiteral("书名")),
        textObject({140, 0, 50, 8}, QStringLiteral("数量")),
    };
    t.addBand(BandKind::Data, 6).objects = {
        textObject({0, 0, 40, 6}, QStringLiteral("[编号]")),
        textObject({40, 0, 100, 6}, QStringLiteral("[名称]")),
        textObject({140, 0, 50, 6}, QStringLiteral("[数量]")),
    };
    t.addBand(BandKind::PageFooter, 8).objects = {
        textObject({0, 0, 190, 8}, QStringLiteral(" 数量合计: [SUM(数量)]  - [PAGE#]/[TOTALPAGES] -")),
    };
    t.addBand(BandKind::Summary, 10).objects = {
        textObject({0, 0, 190, 10}, QStringLiteral("共 [TOTALCOUNT] 本  价格合计: [TOTAL(价格)]")),
    };
    return t;
}

// The texts of a page's text items, in the order they were placed.
inline QStringList pageTexts(const ReportPage& page)
{
    QStringList texts;
    for (const PageItem& item : page.items)
        if (item.kind == PageItem::Kind::Text)
            texts << item.text;
    return texts;
}

// Runs an installed tool; a missing tool fails the test with a clear message.
inline QString runTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << program.toStdString()
                      << " is not installed (scripts/install-deps.sh installs zbar-tools and poppler-utils)";
        return {};
    }
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace shelvar::test
