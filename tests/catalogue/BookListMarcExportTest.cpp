/*
 * Checks that the MARC export from the book list writes exactly the rows the grid shows, in the
 * grid's order, and that the written file reads back with matching titles. A 名称 search for 数据
 * narrows three books to two. The scripted prompt then supplies the file path and answers the
 * encoding question with false.
 */
#include "catalogue/BkSearchUt.h"
#include "marc/MarcRecords.h"
#include "support/Desk.h"
#include "support/ScriptedPrompt.h"
#include "widgets/DataGrid.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::Desk;
using shelvar::test::ScriptedPrompt;

TEST(BookListWindow, MarcExportWritesTheShownBooksInTheirOrder)
{
    Desk d;
    d.addBook(QStringLiteral("B1"), QStringLiteral("数据库原理"));
    d.addBook(QStringLiteral("B2"), QStringLiteral("数据结构"));
    d.addBook(QStringLiteral("B3"), QStringLiteral("红楼梦"));
    ScriptedPrompt prompt;
    TBkSearchFm w(d.db(), d.state, d.clock, d.registry);
    w.ComboBox1->setCurrentText(QStringLiteral("名称"));
    w.Edit1->setText(QStringLiteral("数据"));
    w.Button1->click();
    ASSERT_EQ(w.grid->rowCount(), 2);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("books.iso"));
    prompt.texts.enqueue(path);
    prompt.answers.enqueue(false); // GBK
    w.marcButton->trigger();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("导出完毕: 2 条记录"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const marc::MarcFile read = marc::readMarc(f.readAll());
    ASSERT_EQ(read.books.size(), 2);
    // Comparing with the grid's values rather than fixed titles ties the check to the grid's row
    // order.
    EXPECT_EQ(read.books[0].名称, w.grid->value(0, QStringLiteral("名称")).toString());
    EXPECT_EQ(read.books[1].名称, w.grid->value(1, QStringLiteral("名称")).toString());
}
