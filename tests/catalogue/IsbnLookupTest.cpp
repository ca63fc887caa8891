/*
 * Tests the ISBN lookup against a web catalogue. It covers IsbnLookup::parse cutting fields out of
 * a result page, searchAddress building the search URL, and the TMyNetTmFm window, which connects,
 * looks a book up, and writes it into a TBkAddFm entry window. FakeCatalogue is a loopback HTTP
 * server: it answers "/F" with a form whose action the window keeps as its link, and any other
 * path with resultPage. It records every raw request so the tests can check the URL and headers.
 * page() builds a result page with the row labels that parse looks for.
 */
#include "catalogue/BkAddUt.h"
#include "catalogue/IsbnLookup.h"
#include "catalogue/MyNetTmUt.h"
#include "support/Desk.h"
#include "support/FreePort.h"
#include "support/ScriptedPrompt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::Desk;
using shelvar::test::ScriptedPrompt;

namespace {

// A catalogue server on loopback: the entry page at /F, a result page for
// every search, and the requests it was sent.
class FakeCatalogue : public QObject {
public:
    // Listens on any free loopback port. Every accepted socket is answered on each readyRead.
    FakeCatalogue()
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
        });
    }
    QString root() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

    // Can be changed between lookups to serve a different record or no record.
    QByteArray resultPage; // UTF-8
    // Raw bytes of each request read, request line and headers included.
    QList<QByteArray> requests;

private:
    // The path is the second space-separated token of the request line: "GET /F HTTP/1.1" gives
    // "/F". The reply carries Content-Length and "Connection: close", and then the socket is
    // closed.
    void answer(QTcpSocket* s)
    {
        const QByteArray request = s->readAll();
        requests << request;
        const QByteArray path = request.split(' ').value(1);
        const QByteArray body = path == "/F" ? QByteArray("<html><form name=\"form2\" action=\"http://opac/F/XYZ?func=file\">"
                                                          "</form></html>")
                                             : resultPage;
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
        s->disconnectFromHost();
    }
    QTcpServer server_;
};

// A result page in the shape the catalogue serves.
QByteArray page(const QString& titleLine, const QString& publicationLine = QStringLiteral("北京 : 人民出版社 , 2010"))
{
    // Values sit inside this anchor as they do on the real pages, so parse must strip the markup
    // around them.
    const QString link = QStringLiteral("<A HREF=javascript:open_window(\"http://opac/F/?func=find-c&local_base=NLC01&service_type=TAG\");\">");
    return (QStringLiteral("<html><table>\n<tr><td class=td1 id=bold>题名与责任</td>\n<td class=td1>") + link + titleLine +
            QStringLiteral("</A></td></tr>\n<tr><td>出版项</td><td class=td1>") + link + publicationLine +
            QStringLiteral("</A></td></tr>\n<tr><td>载体形态项</td><td class=td1 align=left>\n235页 ; 26cm</td></tr>\n"
                           "<tr><td>内容提要</td><td class=td1 align=left > 本书介绍 数据库的原理。 </td></tr>\n"
                           "<tr><td>CALL-NO:TP311.13    </td></tr>\n<tr><td>ISBN</td><td>978-7-01-000000-0 价格: CNY25.00</td></tr>\n"
                           "</table></html>"))
        .toUtf8();
}

} // namespace

// The marker "[专著]" separates the title from the author after "/". Without it, title and author
// come back empty, while the other rows still parse and found() stays true. Latin titles lose
// their blanks ("Data Mining" becomes "DataMining"). Pages keep only the number ("235页 ; 26cm"
// becomes "235"), the price drops "CNY", and the call number and summary are trimmed. A page
// without these rows, or an empty reply, is not found.
TEST(IsbnLookup, CutsTheValuesOutOfAResultPage)
{
    struct Case {
        const char* titleLine;
        const char* title;
        const char* author;
    };
    const Case cases[] = {{"数据库原理 [专著] / 张三主编", "数据库原理", "张三主编"},
                          {"Data Mining [专著] / Han Jiawei", "DataMining", "HanJiawei"},
                          {"无类型标记的题名 / 王五", "", ""}};
    for (const Case& c : cases) {
        const LookupResult r = IsbnLookup::parse(page(QString::fromUtf8(c.titleLine)));
        EXPECT_EQ(r.名称, QString::fromUtf8(c.title)) << c.titleLine;
        EXPECT_EQ(r.作者, QString::fromUtf8(c.author)) << c.titleLine;
        EXPECT_TRUE(r.found());
        EXPECT_EQ(r.出版地, QStringLiteral("北京"));
        EXPECT_EQ(r.出版社, QStringLiteral("人民出版社"));
        EXPECT_EQ(r.出版年, QStringLiteral("2010"));
        EXPECT_EQ(r.价格, QStringLiteral("25.00"));
        EXPECT_EQ(r.页数, QStringLiteral("235"));
        EXPECT_EQ(r.分类号, QStringLiteral("TP311.13"));
        EXPECT_EQ(r.内容简介, QStringLiteral("本书介绍 数据库的原理。"));
    }
    EXPECT_FALSE(IsbnLookup::parse("<html>no record</html>").found());
    EXPECT_FALSE(IsbnLookup::parse(QByteArray()).found());
}

// The ISBN is trimmed and "/F" is joined with or without a trailing slash on the root. "&", "="
// and blanks in the value are percent-encoded, so "7&x=1 2" stays one request parameter instead of
// adding x=1.
TEST(IsbnLookup, SearchAddressEncodesTheIsbn)
{
    EXPECT_EQ(IsbnLookup::searchAddress(QStringLiteral("http://opac.example/"), QStringLiteral(" 9787010000000 ")).toString(),
              QStringLiteral("http://opac.example/F?func=find-b&find_code=ISB&request=9787010000000&local_base=NLC01"));
    EXPECT_EQ(IsbnLookup::searchAddress(QStringLiteral("http://opac.example"), QStringLiteral("7&x=1 2")).toString(QUrl::FullyEncoded),
              QStringLiteral("http://opac.example/F?func=find-b&find_code=ISB&request=7%26x%3D1%202&local_base=NLC01"));
}

// Button1 fetches "/F", reports success, and keeps the form's action as link(). Return in BookNum
// then sends the search as the second request and fills the entry window. The entry's price
// becomes "25" while the list's sixth column shows "25.00", and the lookup log starts with the
// name line. A later miss only prompts, leaving the entry window and the list as they were.
TEST(IsbnLookup, WindowWritesTheRecordIntoTheEntryWindow)
{
    Desk d;
    FakeCatalogue catalogue;
    catalogue.resultPage = page(QStringLiteral("数据库原理 [专著] / 张三主编"));
    ScriptedPrompt prompt;
    TBkAddFm entry(d.db(), d.state, d.clock);
    entry.Edit7->setText(QStringLiteral("9"));
    TMyNetTmFm w(&entry, catalogue.root());
    w.setAttribute(Qt::WA_DeleteOnClose, false);

    w.Button1->click();
    EXPECT_EQ(prompt.messages, QStringList{"连接成功,可以联网获取资料!"});
    EXPECT_EQ(w.link(), QStringLiteral("http://opac/F/XYZ?func=file"));

    w.BookNum->setText(QStringLiteral(" 9787010000000"));
    w.BookNum->setFocus();
    QTest::keyClick(w.BookNum, Qt::Key_Return); // Enter looks the book up
    // One request from connecting and one from the lookup; none other is made.
    ASSERT_EQ(catalogue.requests.size(), 2);
    EXPECT_TRUE(catalogue.requests[1].startsWith(
        "GET /F?func=find-b&find_code=ISB&request=9787010000000&local_base=NLC01 HTTP/1.1"));
    EXPECT_TRUE(catalogue.requests[1].contains("User-Agent: Internet Explorer 6.0"));

    EXPECT_EQ(entry.Edit2->toPlainText(), QStringLiteral("数据库原理"));
    EXPECT_EQ(entry.Edit8->text(), QStringLiteral("张三主编"));
    EXPECT_EQ(entry.Edit5->text(), QStringLiteral("TP311.13"));
    EXPECT_EQ(entry.ComboBox3->currentText(), QStringLiteral("人民出版社"));
    EXPECT_EQ(entry.Edit3->text(), QStringLiteral(" 9787010000000")); // as typed
    EXPECT_EQ(entry.Edit21->text(), QStringLiteral("2010"));
    EXPECT_EQ(entry.Edit16->text(), QStringLiteral("235"));
    // The "9" typed earlier is replaced by the looked-up price.
    EXPECT_EQ(entry.Edit7->text(), QStringLiteral("25"));
    EXPECT_EQ(entry.Memo1->toPlainText(), QStringLiteral("本书介绍 数据库的原理。"));
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(0), QStringLiteral("数据库原理"));
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(5), QStringLiteral("25.00"));
    EXPECT_EQ(w.log().first(), QStringLiteral("名称:     数据库原理"));
    EXPECT_TRUE(w.Button4->isEnabled());

    // Not found: told, and the entry window keeps what it has.
    catalogue.resultPage = "<html>没有记录</html>";
    w.BookNum->setText(QStringLiteral("123"));
    w.Button4->click();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("123 查不到,请检查条码是否正确,或网络是否通畅!"));
    EXPECT_EQ(entry.Edit2->toPlainText(), QStringLiteral("数据库原理"));
    EXPECT_EQ(w.ListView1->topLevelItemCount(), 1);
}

// With nothing listening, connecting fails with a "连接不上" message, and a lookup is still tried and
// reported as not found. The entry window's Button4 opens the lookup window once however often it
// is clicked, and rejecting the entry window hides it.
TEST(IsbnLookup, DeadServerIsToldAndTheEntryWindowOpensTheLookup)
{
    Desk d;
    ScriptedPrompt prompt;
    const quint16 deadPort = test::freeLoopbackPort();
    TBkAddFm entry(d.db(), d.state, d.clock);
    TMyNetTmFm w(&entry, QStringLiteral("http://127.0.0.1:%1").arg(deadPort));
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.Button1->click();
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].startsWith(QStringLiteral("连接不上"))) << qPrintable(prompt.messages[0]);
    w.BookNum->setText(QStringLiteral("9787010000000"));
    w.Button4->click();
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("9787010000000 查不到,请检查条码是否正确,或网络是否通畅!"));

    // The entry window's "ok" shows one lookup window, closed with the entry window.
    entry.show();
    EXPECT_TRUE(entry.Button4->isVisible());
    entry.Button4->click();
    entry.Button4->click();
    const auto lookups = entry.findChildren<TMyNetTmFm*>();
    ASSERT_EQ(lookups.size(), 1);
    EXPECT_TRUE(lookups[0]->isVisible());
    entry.done(QDialog::Rejected);
    EXPECT_FALSE(lookups[0]->isVisible());
}
