/*
 * Tests copy cataloguing. It covers turning target lines and the [Z3950] settings section into
 * search targets, building prefix and CQL queries, merging a found record into a book record, and
 * driving the search window TZSearchFm against a local yaz-ztest process. The window tests share
 * one server, started once per suite and held in a global pointer, and each test skips when that
 * server never accepted a connection. The search helper sets the field combo and the term box,
 * clicks search, and waits for searchFinished before the test checks anything, because the search
 * finishes asynchronously. A chosen hit is written into the TBkAddFm entry window passed as the
 * search window's parent.
 */
#include "catalogue/BkAddUt.h"
#include "catalogue/CopyCatalogue.h"
#include "catalogue/ZSearchUt.h"
#include "db/TextHelpers.h"
#include "support/Desk.h"
#include "support/FreePort.h"
#include "support/ScriptedPrompt.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shelvar;
using shelvar::test::Desk;
using shelvar::test::ScriptedPrompt;

namespace {

// YAZ's test server on a loopback port: Z39.50 and SRU over HTTP on the same
// port, database "Default". A search term that starts with digits gives
// that many hits; the records are its two dozen built-in MARC 21 ones.
class ZTestServer {
public:
    // Starts yaz-ztest only when it is found on the PATH, logging into the temporary directory and
    // listening on a free loopback port. It then probes with connection attempts: each waits up to
    // 200 ms, with 50 ms sleeps between them, for at most 5 s. running_ becomes true only when a
    // probe connects, so a missing program or a process that exits leaves the fixture skipping.
    ZTestServer()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("yaz-ztest"));
        if (program.isEmpty())
            return;
        // The port is chosen before the server binds it, so the probe loop below is what confirms
        // the server really listens there.
        port_ = test::freeLoopbackPort();
        process_.setProgram(program);
        process_.setArguments({QStringLiteral("-l"), dir_.filePath(QStringLiteral("ztest.log")),
                               QStringLiteral("tcp:127.0.0.1:%1").arg(port_)});
        process_.start();
        QElapsedTimer t;
        t.start();
        // The loop also stops as soon as the process exits, for example when it could not bind,
        // instead of waiting out the full 5 s.
        while (t.elapsed() < 5000 && process_.state() != QProcess::NotRunning) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port_);
            if (probe.waitForConnected(200)) {
                running_ = true;
                return;
            }
            QThread::msleep(50);
        }
    }
    // Killing is unconditional, and waiting at most 3 s bounds the suite's teardown.
    ~ZTestServer()
    {
        process_.kill();
        process_.waitForFinished(3000);
    }
    bool running() const { return running_; }
    CopyTarget target(bool sru, const QString& database = QStringLiteral("Default")) const
    {
        const QString line = QStringLiteral("127.0.0.1:%1/%2;marc21").arg(port_).arg(database);
        return *parseTarget(sru ? QStringLiteral("测试SRU") : QStringLiteral("测试Z39.50"),
                            sru ? QStringLiteral("http://") + line : line)
                    .target;
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    bool running_ = false;
};

// Owned by the suite: created in SetUpTestSuite, deleted in TearDownTestSuite, and shared by every
// CopyCatalogueWindow test.
ZTestServer* server = nullptr;

class CopyCatalogueWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new ZTestServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (!server->running())
            GTEST_SKIP() << "yaz-ztest (Debian package yaz) is not installed";
    }

    // Searches and waits for the window to show what came back.
    static void search(TZSearchFm& w, SearchField field, const QString& term)
    {
        // The spy is attached before the click so that a search finishing quickly is still
        // counted.
        QSignalSpy done(&w, &TZSearchFm::searchFinished);
        w.ComboBox2->setCurrentIndex(int(field));
        w.Edit1->setText(term);
        w.Button1->click();
        // Between the click and searchFinished the window reports searching and disables the
        // search button, so a second search cannot start. Afterwards both are restored. The
        // ASSERTs return only from this helper, not from the calling test.
        ASSERT_TRUE(w.searching());
        ASSERT_FALSE(w.Button1->isEnabled());
        ASSERT_TRUE(done.wait(20000));
        EXPECT_FALSE(w.searching());
        EXPECT_TRUE(w.Button1->isEnabled());
    }

    // d supplies the database, login state and clock that the entry windows need. prompt records
    // the messages the windows show instead of displaying them.
    Desk d;
    ScriptedPrompt prompt;
};

// Collects one column's text from every top-level row, in display order.
QStringList columnOf(const QTreeWidget* list, int column)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(column);
    return out;
}

} // namespace

TEST(CopyCatalogue, TargetLinesQueriesAndTheSettingsSection)
{
    struct Case {
        const char* line;
        const char* address; // empty: refused
        bool sru;
        bool cnmarc;
        marc::MarcCharset charset;
    };
    const Case cases[] = {
        {"z3950.loc.gov:7090/Voyager;marc21", "z3950.loc.gov:7090/Voyager", false, false, marc::MarcCharset::Auto},
        {"HTTP://lx2.loc.gov:210/LCDB;usmarc", "http://lx2.loc.gov:210/LCDB", true, false, marc::MarcCharset::Auto},
        {"opac.example.cn/NLC01;cnmarc;gbk", "opac.example.cn:210/NLC01", false, true, marc::MarcCharset::Gbk},
        {"http://sru.example/db; unimarc ; UTF-8", "http://sru.example:80/db", true, true, marc::MarcCharset::Utf8},
        {"10.0.0.5:2100/books", "10.0.0.5:2100/books", false, false, marc::MarcCharset::Auto},
        {"host:2100/books;marc21;marc-8", "host:2100/books", false, false, marc::MarcCharset::Marc8},
        {"host:2100", "", false, false, {}},
        {"host:2100/books;xml", "", false, false, {}},
        {"host:2100/books;marc21;latin1", "", false, false, {}},
        {"host:99999/books", "", false, false, {}},
        {"", "", false, false, {}},
    };
    for (const Case& c : cases) {
        const TargetLine t = parseTarget(QStringLiteral("甲"), QString::fromUtf8(c.line));
        if (!*c.address) {
            EXPECT_FALSE(t.target) << c.line;
            EXPECT_TRUE(t.error.contains(QString::fromUtf8(c.line))) << c.line << qPrintable(t.error);
            continue;
        }
        ASSERT_TRUE(t.target) << c.line << qPrintable(t.error);
        EXPECT_EQ(t.target->address(), QString::fromUtf8(c.address)) << c.line;
        EXPECT_EQ(t.target->sru, c.sru) << c.line;
        EXPECT_EQ(t.target->cnmarc, c.cnmarc) << c.line;
        EXPECT_EQ(t.target->charset, c.charset) << c.line;
    }

    // prefixQuery trims the term, shrinks inner runs of blanks to one, escapes each quote with a
    // backslash, and wraps the result in quotes after "@attr 1=N", where N is 4 for title and 7
    // for ISBN. cqlQuery maps author to dc.creator.
    EXPECT_EQ(CopyCatalogue::prefixQuery(SearchField::Title, QStringLiteral(" 红楼  \"梦\" ")),
              QStringLiteral("@attr 1=4 \"红楼 \\\"梦\\\"\""));
    EXPECT_EQ(CopyCatalogue::prefixQuery(SearchField::Isbn, QStringLiteral("978-7-02")), QStringLiteral("@attr 1=7 \"978-7-02\""));
    EXPECT_EQ(CopyCatalogue::cqlQuery(SearchField::Author, QStringLiteral("曹雪芹")), QStringLiteral("dc.creator=\"曹雪芹\""));

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("de.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file has CRLF line ends, other sections, a ";" comment line, a line without a database,
    // and a non-ASCII key. copyTargets must read only [Z3950], skip the comment, keep the good
    // lines in file order, and report the bad line while still returning the others.
    f.write("[part1]\r\nabc=a\r\n[Z3950]\r\n;comment=1.2.3.4/x\r\nLC=z3950.loc.gov:7090/Voyager;marc21\r\n"
            "broken=nowhere\r\n\xE5\x9B\xBD\xE5\x9B\xBE=http://sru.example/db;cnmarc\r\n[PosPrt]\r\nPosPort=0\r\n");
    f.close();
    const CopyTargets targets = copyTargets(ini);
    ASSERT_EQ(targets.targets.size(), 2);
    EXPECT_EQ(targets.targets[0].name, QStringLiteral("LC"));
    EXPECT_EQ(targets.targets[1].name, QStringLiteral("国图"));
    ASSERT_EQ(targets.errors.size(), 1);
    EXPECT_TRUE(targets.errors[0].contains(QStringLiteral("broken=nowhere"))) << qPrintable(targets.errors[0]);
}

// withCatalogueRecord replaces the descriptive fields with the found record's values, clears
// fields the record lacks (the old summary goes), and rebuilds py from the new title with MakePy.
// It keeps the library's own fields: number, barcode, place, copies and state. The price is
// replaced only when the record's price parses as money, and the ISBN only when the record has
// one, as the second half shows.
TEST(CopyCatalogue, ARecordFoundElsewhereReplacesTheBooksBoxesButNotTheLibrarysOwn)
{
    BookRecord typed = clearedBookRecord();
    typed.number = QStringLiteral("A0001");
    typed.barcode = QStringLiteral("9787020002207");
    typed.isbn = QStringLiteral("7-02-000220-X");
    typed.summary = QStringLiteral("上一本书的简介");
    typed.price = QStringLiteral("9");
    typed.place = QStringLiteral("二楼");
    marc::BookPreview found;
    found.名称 = QStringLiteral("红楼梦");
    found.作者 = QStringLiteral("曹雪芹");
    found.价格 = QStringLiteral("not money");
    found.页数 = QStringLiteral("1606页");
    const BookRecord b = withCatalogueRecord(typed, found);
    EXPECT_EQ(b.title, QStringLiteral("红楼梦"));
    EXPECT_EQ(b.py, MakePy(QStringLiteral("红楼梦")));
    EXPECT_EQ(b.author, QStringLiteral("曹雪芹"));
    EXPECT_EQ(b.pages, QStringLiteral("1606页"));
    EXPECT_EQ(b.summary, QString());           // nothing of the previous book stays
    EXPECT_EQ(b.price, QStringLiteral("9"));   // not money: the typed price stays
    EXPECT_EQ(b.isbn, QStringLiteral("7-02-000220-X")); // none in the record
    // Each pair compares a library-owned field of the result with the typed record's value.
    for (auto [got, want] : {std::pair{b.number, typed.number}, {b.barcode, typed.barcode}, {b.place, typed.place},
                             {b.copies, typed.copies}, {b.state, typed.state}})
        EXPECT_EQ(got, want);
    found.价格 = QStringLiteral("25.5");
    found.isbn = QStringLiteral("9787020002207");
    EXPECT_EQ(withCatalogueRecord(typed, found).price, QStringLiteral("25.5"));
    EXPECT_EQ(withCatalogueRecord(typed, found).isbn, QStringLiteral("9787020002207"));
}

// The term "6" yields six hits. A hit can be copied in two ways: Button2 with the sixth row
// current, or Return on the list with the first row current. Each copy replaces the descriptive
// boxes but keeps Edit1 and Edit3, which were typed before the search. Pages arrive with the
// suffix "页" (573 becomes "573页").
TEST_F(CopyCatalogueWindow, Z3950HitsAreListedAndTheChosenRecordGoesIntoTheEntryWindow)
{
    TBkAddFm entry(d.db(), d.state, d.clock);
    entry.Edit1->setText(QStringLiteral("A0001"));
    entry.Edit3->setText(QStringLiteral("4711"));
    // The entry window is the parent that chosen records are written into. Delete-on-close is
    // turned off because the window lives on the stack.
    TZSearchFm w(&entry, {server->target(false)});
    w.setAttribute(Qt::WA_DeleteOnClose, false);

    search(w, SearchField::Title, QStringLiteral("6"));
    EXPECT_TRUE(prompt.messages.isEmpty()) << qPrintable(prompt.messages.join(u'\n'));
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 6);
    EXPECT_EQ(columnOf(w.ListView1, 0).first(), QStringLiteral("How to program a computer"));
    EXPECT_EQ(columnOf(w.ListView1, 1).first(), QStringLiteral("Jack Collins"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("测试Z39.50: 共找到 6 条"));

    // The sixth: a workshop's proceedings with a publisher, a year, pages and editors.
    w.ListView1->setCurrentItem(w.ListView1->topLevelItem(5));
    w.Button2->click();
    EXPECT_EQ(entry.Edit2->toPlainText(),
              QStringLiteral("Reconstruction tomography in diagnostic radiology and nuclear medicine"));
    EXPECT_EQ(entry.Edit8->text(), QStringLiteral("Ter-Pogossian, Michel M."));
    EXPECT_EQ(entry.ComboBox3->currentText(), QStringLiteral("University Park Press"));
    EXPECT_EQ(entry.Edit21->text(), QStringLiteral("1977"));
    EXPECT_EQ(entry.Edit16->text(), QStringLiteral("573页"));
    EXPECT_EQ(entry.ComboBox1->currentText(), QStringLiteral("Tomography"));
    EXPECT_EQ(entry.Edit13->text(), MakePy(entry.Edit2->toPlainText()));
    EXPECT_EQ(entry.Edit1->text(), QStringLiteral("A0001"));
    EXPECT_EQ(entry.Edit3->text(), QStringLiteral("4711"));

    // The first has a class number (050) and nothing more than a title, author and publisher.
    w.ListView1->setCurrentItem(w.ListView1->topLevelItem(0));
    w.ListView1->setFocus();
    QTest::keyClick(w.ListView1, Qt::Key_Return);
    EXPECT_EQ(entry.Edit2->toPlainText(), QStringLiteral("How to program a computer"));
    EXPECT_EQ(entry.Edit5->text(), QStringLiteral("123-xyz"));
    // A record without pages empties the box instead of leaving the previous record's "573页".
    EXPECT_EQ(entry.Edit16->text(), QString());

    // Saved from the entry window like a typed record.
    entry.Edit7->setText(QStringLiteral("12"));
    entry.Button1->click();
    EXPECT_EQ(d.db().scalar(QStringLiteral("select 名称 from 图书 where 编号 = 'A0001'")).toString(),
              QStringLiteral("How to program a computer"));

    // No hits: told, and the list is empty.
    search(w, SearchField::Author, QStringLiteral("0"));
    EXPECT_EQ(w.ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(prompt.messages.last(), QStringLiteral("没有找到符合条件的记录。"));
}

// The second target, chosen through ComboBox1, is the SRU one, so its records arrive as MARCXML.
// The label must name that target and report the same count as the listed rows.
TEST_F(CopyCatalogueWindow, SruHitsAreListedFromMarcXml)
{
    TBkAddFm entry(d.db(), d.state, d.clock);
    TZSearchFm w(&entry, {server->target(false), server->target(true)});
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.ComboBox1->setCurrentIndex(1);
    search(w, SearchField::Isbn, QStringLiteral("9787020002207"));
    EXPECT_TRUE(prompt.messages.isEmpty()) << qPrintable(prompt.messages.join(u'\n'));
    // The test server counts hits from the query's text.
    ASSERT_GT(w.ListView1->topLevelItemCount(), 0) << qPrintable(w.Label1->text());
    EXPECT_TRUE(w.Label1->text().startsWith(QStringLiteral("测试SRU: 共找到 %1 条").arg(w.ListView1->topLevelItemCount())))
        << qPrintable(w.Label1->text());
    EXPECT_EQ(columnOf(w.ListView1, 0).first(), QStringLiteral("How to program a computer"));
    w.Button2->click();
    EXPECT_EQ(entry.Edit8->text(), QStringLiteral("Jack Collins"));
}

// Three failure kinds, one per target: a port nobody listens on (connection refused), a listener
// that never answers (timeout), and the live server asked for a database it lacks.
// setTimeoutMs(1000) makes the silent target fail within 1 s, which is why the elapsed-time check
// allows 3 s and the message says "1 秒".
TEST_F(CopyCatalogueWindow, TargetsThatCannotSearchAreTold)
{
    TBkAddFm entry(d.db(), d.state, d.clock);
    QTcpServer silent; // accepts connections and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const quint16 dead = test::freeLoopbackPort();
    const auto target = [](const QString& line) { return *parseTarget(QStringLiteral("甲"), line).target; };
    TZSearchFm w(&entry, {target(QStringLiteral("127.0.0.1:%1/Default").arg(dead)),
                          target(QStringLiteral("127.0.0.1:%1/Default").arg(silent.serverPort())),
                          server->target(false, QStringLiteral("NoSuchBase"))});
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.setTimeoutMs(1000);

    search(w, SearchField::Isbn, QStringLiteral("9787020002207"));
    // Only the refused connection is reported, as exactly one message naming the target and its
    // address.
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].startsWith(QStringLiteral("连接不上检索目标 甲 (127.0.0.1:%1/Default)").arg(dead)))
        << qPrintable(prompt.messages[0]);

    w.ComboBox1->setCurrentIndex(1);
    QElapsedTimer t;
    t.start();
    search(w, SearchField::Isbn, QStringLiteral("9787020002207"));
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(prompt.messages.last(),
              QStringLiteral("检索目标 甲 (127.0.0.1:%1/Default) 在 1 秒内没有回应, 请稍后再试或换一个检索目标。")
                  .arg(silent.serverPort()));
    // A timeout appears both as a prompt and in the label, with the same text.
    EXPECT_EQ(w.Label1->text(), prompt.messages.last());

    w.ComboBox1->setCurrentIndex(2);
    // The term "1" would give one hit on a real database, so an empty list plus a message that
    // names NoSuchBase shows the server's error is reported.
    search(w, SearchField::Isbn, QStringLiteral("1"));
    EXPECT_TRUE(prompt.messages.last().contains(QStringLiteral("NoSuchBase"))) << qPrintable(prompt.messages.last());
    EXPECT_EQ(w.ListView1->topLevelItemCount(), 0);

    // Nothing to search for, and nothing chosen to write.
    prompt.messages.clear();
    w.Edit1->clear();
    w.Button1->click();
    w.Button2->click();
    EXPECT_EQ(prompt.messages, (QStringList{"请输入检索词!", "请先在列表中选中一条记录!"}));
    EXPECT_FALSE(w.searching());
}

// Button5 reads the targets from d.state.settingsPath. Two clicks still leave one TZSearchFm child
// and one message about the bad line. The window opens with the entry's Edit10 value as the term
// and ISBN as the field, and rejecting the entry window hides it.
TEST_F(CopyCatalogueWindow, TheEntryWindowOpensOneSearchWithTheTargetsOfDeIni)
{
    QTemporaryDir dir;
    d.state.settingsPath = dir.filePath(QStringLiteral("de.ini"));
    QFile f(d.state.settingsPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Z3950]\r\nLC=z3950.loc.gov:7090/Voyager;marc21\r\nbad=nowhere\r\n");
    f.close();
    TBkAddFm entry(d.db(), d.state, d.clock);
    entry.Edit10->setText(QStringLiteral("9787020002207"));
    entry.show();
    EXPECT_EQ(entry.Button5->text(), QStringLiteral("联机编目"));
    entry.Button5->click();
    entry.Button5->click();
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("bad=nowhere")));
    const auto searches = entry.findChildren<TZSearchFm*>();
    ASSERT_EQ(searches.size(), 1);
    TZSearchFm* w = searches[0];
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->ComboBox1->count(), 1);
    EXPECT_TRUE(w->ComboBox1->currentText().startsWith(QStringLiteral("LC")));
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("9787020002207"));
    EXPECT_EQ(w->ComboBox2->currentIndex(), int(SearchField::Isbn));
    entry.done(QDialog::Rejected);
    EXPECT_FALSE(w->isVisible());

    // Without targets the window says where they go.
    ScriptedPrompt quiet;
    TZSearchFm empty(&entry, {});
    empty.setAttribute(Qt::WA_DeleteOnClose, false);
    empty.Edit1->setText(QStringLiteral("x"));
    empty.Button1->click();
    ASSERT_EQ(quiet.messages.size(), 1);
    // With no targets, a search explains that targets belong in the [Z3950] section.
    EXPECT_TRUE(quiet.messages[0].contains(QStringLiteral("[Z3950]")));
}
