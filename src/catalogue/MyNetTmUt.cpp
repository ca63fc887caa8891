/*
 * A dialog beside the book-entry window that looks up the number typed into BookNum and writes the
 * values found into that window. Button1Click fetches the search page and stores its form link,
 * enabling Button4. Button4Click, which Enter in BookNum also runs, fetches and parses the result
 * page and appends its log lines. When the book is found, it also fills the entry window and adds
 * a row to the list. Both fetch synchronously through IsbnLookup, so the dialog waits until the
 * reply arrives or the timeout ends the wait.
 */
#include "catalogue/MyNetTmUt.h"

#include "catalogue/BkAddUt.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace shelvar {

TMyNetTmFm::TMyNetTmFm(TBkAddFm* entry, QString serverRoot, QWidget* parent)
    : QDialog(parent), entry_(entry), serverRoot_(std::move(serverRoot))
{
    setObjectName(QStringLiteral("TMyNetTmFm"));
    setWindowTitle(QStringLiteral("联网录入 2010"));
    BookNum = namedEdit("BookNum", this);
    // The box starts with the number already typed into the entry window's Edit3.
    if (entry_)
        BookNum->setText(entry_->Edit3->text());
    Button1 = namedButton("Button1", QStringLiteral("连接服务器"), this, &TMyNetTmFm::Button1Click);
    Button4 = namedButton("Button4", QStringLiteral("获取数据"), this, &TMyNetTmFm::Button4Click);
    Button3 = namedButton("Button3", QStringLiteral("退出"), this, &QDialog::close);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("作者"), QStringLiteral("分类号"),
                                QStringLiteral("出版社"), QStringLiteral("出版年"), QStringLiteral("价格"),
                                QStringLiteral("页数"), QStringLiteral("简介")});
    const int widths[] = {150, 100, 80, 120, 60, 60, 60, 800};
    for (int i = 0; i < 8; ++i)
        ListView1->setColumnWidth(i, widths[i]);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("图书条形码:"), this));
    top->addWidget(BookNum, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttonRow({Button1, Button4, Button3}));
    layout->addWidget(ListView1, 1);
    BookNum->installEventFilter(this);
    onClick(BookNum, [this] { BookNum->selectAll(); });
    // Closing the dialog, including through Button3, deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(400, 420);
}

void TMyNetTmFm::showEvent(QShowEvent* event)
{
    // The geometry is set after the base showEvent. The dialog keeps its own y and height, moves
    // to 5 pixels past the entry window's right edge, and becomes 400 wide.
    QDialog::showEvent(event);
    // Beside the entry window, to its right.
    if (entry_)
        setGeometry(entry_->x() + entry_->width() + 5, y(), 400, height());
}

bool TMyNetTmFm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == BookNum && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            runHandler(this, [this] { Button4Click(); });
            // Returning true keeps Enter from reaching the line edit or the dialog's default
            // button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TMyNetTmFm::Button1Click()
{
    // The page is fetched with the default timeout. An unreachable server gives an empty page, and
    // so no link is found.
    const QByteArray page = IsbnLookup::fetch(IsbnLookup::baseAddress(serverRoot_));
    page_ = QString::fromUtf8(page);
    const QString link = IsbnLookup::formLink(page);
    if (link.isEmpty()) {
        Prompt::warn(this, QStringLiteral("连接不上联网录入的服务器(%1), 请检查网络或 de.ini 的 OpacServer 设置!")
                               .arg(IsbnLookup::baseAddress(serverRoot_).toString()));
        return;
    }
    link_ = link;
    Prompt::info(this, QStringLiteral("连接成功,可以联网获取资料!"));
    Button4->setEnabled(true);
}

void TMyNetTmFm::Button4Click()
{
    Button4->setEnabled(false);
    // Whatever goes wrong, the button comes back.
    struct Reenable {
        QPushButton* b;
        // The destructor runs on every exit from Button4Click, including the early return and an
        // exception, so the button is always enabled again.
        ~Reenable() { b->setEnabled(true); }
    } reenable{Button4};
    const QString isbn = BookNum->text().trimmed();
    // The search is built from serverRoot_, not from link_, so it runs whether or not Button1Click
    // has succeeded.
    const QByteArray page = IsbnLookup::fetch(IsbnLookup::searchAddress(serverRoot_, isbn));
    page_ = QString::fromUtf8(page);
    const LookupResult r = IsbnLookup::parse(page);
    // Every lookup is logged, whether or not the book is found.
    log_ << r.logLines();
    if (!r.found()) {
        Prompt::info(this, isbn + QStringLiteral(" 查不到,请检查条码是否正确,或网络是否通畅!"));
        return;
    }
    writeIntoEntry(r);
    ListView1->addTopLevelItem(
        new QTreeWidgetItem(QStringList{r.名称, r.作者, r.分类号, r.出版社, r.出版年, r.价格, r.页数, r.内容简介}));
    BookNum->selectAll();
}

void TMyNetTmFm::writeIntoEntry(const LookupResult& r)
{
    if (!entry_)
        return; // the entry window was closed meanwhile
    entry_->takeCatalogueRecord(r.preview()); // no call number follows
    // Edit3 is set after the record is taken, so it ends up holding the typed number whatever
    // takeCatalogueRecord put there.
    entry_->Edit3->setText(BookNum->text());
}

} // namespace shelvar
