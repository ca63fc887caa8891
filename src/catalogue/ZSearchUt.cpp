/*
 * A copy-cataloguing search window. The chosen target, the field (ISBN, 题名 or 著者) and the typed
 * term go to CopyCatalogue::search on a pool thread. The answer comes back to finish on the
 * window's thread through a QFutureWatcher; if a single-shot deadline timer fires first, finish
 * gets a no-answer result instead. finish clears the search state, fills ListView1 from the
 * returned previews and reports the counts in Label1. 写入录入窗口, Enter in the list or a double click
 * hands the selected preview to the entry window's takeCatalogueRecord. searching_ blocks a second
 * search until finish runs.
 */
#include "catalogue/ZSearchUt.h"

#include "catalogue/BkAddUt.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace shelvar {

namespace {

// Used twice: as Label1's text when the window opens with no targets, and as the warning when 检索
// is pressed with none.
QString noTargetsText()
{
    return QStringLiteral("de.ini 的 [%1] 一节里还没有检索目标。每行一个, 如: 名称=主机:端口/数据库;marc21")
        .arg(targetSection());
}

} // namespace

TZSearchFm::TZSearchFm(TBkAddFm* entry, QList<CopyTarget> targets, QWidget* parent)
    : QDialog(parent), entry_(entry), targets_(std::move(targets))
{
    setObjectName(QStringLiteral("TZSearchFm"));
    setWindowTitle(QStringLiteral("联机编目 (Z39.50/SRU)"));
    ComboBox1 = namedCombo("ComboBox1", this);
    ComboBox1->setEditable(false);
    // Each entry shows the target's name and address. ComboBox1's index is used directly as the
    // index into targets_, so the two must keep the same order.
    for (const CopyTarget& t : std::as_const(targets_))
        ComboBox1->addItem(t.name + QStringLiteral("  ") + t.address());
    ComboBox2 = namedCombo("ComboBox2", this);
    ComboBox2->setEditable(false);
    // In the order of SearchField.
    ComboBox2->addItems({QStringLiteral("ISBN"), QStringLiteral("题名"), QStringLiteral("著者")});
    Edit1 = namedEdit("Edit1", this);
    Button1 = namedButton("Button1", QStringLiteral("检索"), this, &TZSearchFm::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("写入录入窗口"), this, &TZSearchFm::Button2Click);
    Button3 = namedButton("Button3", QStringLiteral("关闭"), this, &QDialog::close);
    Label1 = new QLabel(targets_.isEmpty() ? noTargetsText() : QString(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("作者"), QStringLiteral("出版社"),
                                QStringLiteral("出版时间"), QStringLiteral("ISBN"), QStringLiteral("分类号"),
                                QStringLiteral("页数"), QStringLiteral("价格")});
    ListView1->setColumnWidth(0, 220);
    ListView1->setColumnWidth(1, 120);

    auto* top = new QHBoxLayout;
    // Each combo box gets a label as its buddy and takes the label's text as its accessible name.
    // The target box gets stretch 2, so it widens while the field box keeps its size.
    for (auto [caption, box] : {std::pair<const char*, QWidget*>{"检索目标", ComboBox1}, {"检索途径", ComboBox2}}) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(box);
        box->setAccessibleName(label->text());
        top->addWidget(label);
        top->addWidget(box, box == ComboBox1 ? 2 : 0);
    }
    auto* termLabel = new QLabel(QStringLiteral("检索词"), this);
    termLabel->setBuddy(Edit1);
    Edit1->setAccessibleName(termLabel->text());
    top->addWidget(termLabel);
    top->addWidget(Edit1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttonRow({Button1, Button2, Button3}));
    layout->addWidget(Label1);
    layout->addWidget(ListView1, 1);

    // One timeout per search. Button1Click reconnects the timer and restarts it for every search.
    deadline_.setSingleShot(true);
    Edit1->installEventFilter(this);
    ListView1->installEventFilter(this);
    onSignal(ListView1, &QTreeWidget::itemDoubleClicked, this, &TZSearchFm::ListView1DblClick);
    // The window deletes itself when closed. The watcher is its child and goes with it, so a
    // search still running on the pool is simply never read.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 440);
}

TZSearchFm::~TZSearchFm() = default;

void TZSearchFm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // entry_ is a QPointer, so it is null both when no entry window was given and when that window
    // has since been destroyed.
    if (!entry_)
        return;
    // Beside the entry window, to its right, with the ISBN or barcode typed there.
    move(entry_->x() + entry_->width() + 5, y());
    // Only an empty term box is filled, so a term the operator typed survives the window being
    // shown again. The pattern needs a digit, then 8 to 16 digits or hyphens, then a digit or X.
    // For example, 978-7-111-12345-6 matches. Edit10 is tried before Edit3, and the first match
    // also switches the field to ISBN.
    if (Edit1->text().trimmed().isEmpty()) {
        static const QRegularExpression isbnLike(QStringLiteral("^[0-9][0-9-]{8,16}[0-9Xx]$"));
        for (const QLineEdit* box : {entry_->Edit10, entry_->Edit3})
            if (isbnLike.match(box->text().trimmed()).hasMatch()) {
                Edit1->setText(box->text().trimmed());
                ComboBox2->setCurrentIndex(int(SearchField::Isbn));
                break;
            }
    }
}

bool TZSearchFm::eventFilter(QObject* watched, QEvent* event)
{
    // Return and Enter are taken over only for Edit1, where they search, and for the list, where
    // they write the current record. Returning true stops the key there.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Edit1)
                runHandler(this, [this] { Button1Click(); });
            else if (watched == ListView1)
                runHandler(this, [this] { Button2Click(); });
            if (watched == Edit1 || watched == ListView1)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TZSearchFm::Button1Click()
{
    // A click while a search is running is ignored; Button1 also stays disabled until finish.
    if (searching_)
        return;
    if (targets_.isEmpty()) {
        Prompt::warn(this, noTargetsText());
        return;
    }
    const QString term = Edit1->text().trimmed();
    if (term.isEmpty()) {
        Prompt::warn(this, QStringLiteral("请输入检索词!"));
        Edit1->setFocus();
        return;
    }
    // value() falls back to the first target when the combo's index is out of range, such as -1.
    // ComboBox2's index is cast straight to SearchField, so the item order must match that enum.
    const CopyCatalogue catalogue(targets_.value(ComboBox1->currentIndex(), targets_.first()), timeoutMs_);
    const auto field = SearchField(ComboBox2->currentIndex());
    // Old results are dropped before the search starts, so Button2 cannot write a preview from an
    // earlier search while this one runs.
    ListView1->clear();
    books_.clear();
    searching_ = true;
    Button1->setEnabled(false);
    Label1->setText(QStringLiteral("正在检索 %1 ...").arg(catalogue.target().name));

    // The search owns its copy of everything it needs: a window closed
    // meanwhile, or a deadline passed, only leaves its result unread.
    auto promise = std::make_shared<QPromise<CopySearch>>();
    promise->start();
    // Each search gets a new watcher. The handler captures this particular watcher and acts only
    // while it is still watcher_, so a finished signal from an abandoned search does nothing.
    watcher_ = new QFutureWatcher<CopySearch>(this);
    connect(watcher_, &QFutureWatcherBase::finished, this, [this, catalogue, watcher = watcher_] {
        if (watcher == watcher_)
            runHandler(this, [&] { finish(watcher->result(), catalogue); });
    });
    watcher_->setFuture(promise->future());
    // Drops the previous search's timeout handler, so a timeout reports only the current
    // catalogue.
    deadline_.disconnect();
    // On timeout, finish gets a result whose error is the catalogue's no-answer text. The pool
    // task keeps running, but finish has already cleared watcher_, so its later result is ignored.
    connect(&deadline_, &QTimer::timeout, this, [this, catalogue] {
        CopySearch late;
        late.error = catalogue.noAnswerText();
        runHandler(this, [&] { finish(late, catalogue); });
    });
    deadline_.start(timeoutMs_);
    // The task captures copies of the promise, catalogue, field and term, and never this, so it
    // may outlive the window. A std::exception from search becomes the result's error, and the
    // promise is still finished either way.
    QThreadPool::globalInstance()->start([promise, catalogue, field, term] {
        CopySearch result;
        try {
            result = catalogue.search(field, term);
        } catch (const std::exception& e) {
            result.error = QString::fromUtf8(e.what());
        }
        promise->addResult(result);
        promise->finish();
    });
}

void TZSearchFm::finish(const CopySearch& result, const CopyCatalogue& catalogue)
{
    // Stopping the deadline and detaching the watcher first means the path that lost the race
    // cannot call finish a second time for the same search.
    deadline_.stop();
    if (watcher_) {
        watcher_->disconnect(this);
        // deleteLater rather than delete, because finish may be running inside this watcher's own
        // finished signal.
        watcher_->deleteLater();
        watcher_ = nullptr;
    }
    searching_ = false;
    Button1->setEnabled(true);
    // An error, including a timeout, leaves the list empty and re-enables Button1; searchFinished
    // is still emitted.
    if (!result.error.isEmpty()) {
        Label1->setText(result.error);
        Prompt::warn(this, result.error);
        emit searchFinished();
        return;
    }
    books_ = result.books;
    // Repainting is held off while rows are added, so the list redraws once.
    ListView1->setUpdatesEnabled(false);
    for (const marc::BookPreview& b : std::as_const(books_))
        ListView1->addTopLevelItem(
            new QTreeWidgetItem(QStringList{b.名称, b.作者, b.出版社, b.出版时间, b.isbn, b.分类号, b.页数, b.价格}));
    ListView1->setUpdatesEnabled(true);
    // hits is the target's total count. The 列出前 note appears only when hits exceeds the listed
    // plus the unreadable records. For example, with 120 hits, 20 listed and 2 unreadable, 120 >
    // 22, so the text reads "共找到 120 条, 列出前 20 条, 2 条记录读不出".
    QString found = QStringLiteral("%1: 共找到 %2 条").arg(catalogue.target().name).arg(result.hits);
    if (result.hits > books_.size() + result.unreadable)
        found += QStringLiteral(", 列出前 %1 条").arg(books_.size());
    if (result.unreadable > 0)
        found += QStringLiteral(", %1 条记录读不出").arg(result.unreadable);
    Label1->setText(found);
    // When rows came back, the first one is selected and the list gets focus, so Enter writes it
    // at once. The no-records prompt appears only for zero hits, not when every hit was
    // unreadable.
    if (!books_.isEmpty()) {
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
        ListView1->setFocus();
    } else if (result.hits == 0) {
        Prompt::info(this, QStringLiteral("没有找到符合条件的记录。"));
    }
    emit searchFinished();
}

void TZSearchFm::ListView1DblClick()
{
    Button2Click();
}

void TZSearchFm::Button2Click()
{
    // The row must fall within books_, which finish filled in the same order as the list's rows.
    const int row = ListView1->currentItem() ? ListView1->indexOfTopLevelItem(ListView1->currentItem()) : -1;
    if (row < 0 || row >= books_.size()) {
        Prompt::info(this, QStringLiteral("请先在列表中选中一条记录!"));
        return;
    }
    // A null entry_ means the entry window was destroyed after this window opened.
    if (!entry_) {
        Prompt::warn(this, QStringLiteral("图书录入窗口已经关闭, 记录无处写入!"));
        return;
    }
    entry_->takeCatalogueRecord(books_[row]);
    Label1->setText(QStringLiteral("已写入录入窗口: ") + books_[row].名称);
}

} // namespace shelvar
