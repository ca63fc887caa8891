/*
 * Runs a dialog that imports MARC records as books in three steps: choose a file, read it into
 * preview rows shown in the list, then insert each preview through the shared import runner,
 * numbering books from the start value typed in Edit1. Button1Click clears the list and stored
 * previews and enables Button2 once a chosen file exists and is not one of the database's held
 * files. Button2Click parses the bytes and appends each book to both previews_ and ListView1, so
 * their indices line up, then enables Button3. Button3Click checks the start value before any
 * insert and finds failed rows again in previews_. Buttons 5 and 6 export the list as shown to
 * Excel.
 */
#include "marc/InMarcUt.h"

#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "db/HeldFiles.h"
#include "marc/MarcImport.h"
#include "spreadsheet/ExcelExport.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace shelvar {

namespace {

// Capped at 86,399,000 ms (23:59:59) because QTime wraps at midnight: without the cap a run of 25
// hours would read 01:00:00.
QString elapsedText(const QElapsedTimer& timer)
{
    return QTime(0, 0).addMSecs(int(std::min<qint64>(timer.elapsed(), 86'399'000))).toString(QStringLiteral("hh:mm:ss"));
}

// Progress sink for the import: moves the bar to the rows done and, every 200 rows, lets Qt
// repaint without delivering clicks or keys, so the dialog stays drawn during a long run while its
// buttons take no input.
class BarProgress : public import::Progress {
public:
    explicit BarProgress(QProgressBar* bar) : bar_(bar) {}
    // The total is ignored because Button3Click sets the bar's maximum to the row count first;
    // with done at 400 events are processed, at 401 they are not.
    void advanced(qint64 done, std::optional<qint64>) override
    {
        bar_->setValue(int(done));
        if (done % 200 == 0)
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    QProgressBar* bar_;
};

} // namespace

TInMarcFm::TInMarcFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent)
    : QDialog(parent), db_(db), state_(state), clock_(clock)
{
    setObjectName(QStringLiteral("TInMarcFm"));
    setWindowTitle(QStringLiteral("马克marc数据导入"));
    Button1 = namedButton("Button1", QStringLiteral("打开marc文件"), this, &TInMarcFm::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("读取marc数据"), this, &TInMarcFm::Button2Click);
    Button3 = namedButton("Button3", QStringLiteral("导入本系统"), this, &TInMarcFm::Button3Click);
    Button5 = namedButton("Button5", QStringLiteral("生成Excel"), this, &TInMarcFm::Button5Click);
    Button6 = namedButton("Button6", QStringLiteral("LvToExcel"), this, &TInMarcFm::Button6Click);
    Button4 = namedButton("Button4", QStringLiteral("exit"), this, &QDialog::close);
    Button2->setEnabled(false);
    Edit1 = namedEdit("Edit1", this);
    Edit2 = namedEdit("Edit2", this);
    // Edit2 ends up holding the statement of the last failed row in Button3Click.
    Edit2->setReadOnly(true);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label12 = new QLabel(this);
    Label12->setObjectName(QStringLiteral("Label12"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The columns follow BookPreview's captions, and Button2Click fills each row from values() in
    // the same order.
    ListView1->setHeaderLabels(marc::BookPreview::captions());
    ListView1->setUniformRowHeights(true);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(120);

    auto* panel = new QGridLayout;
    int column = 0;
    for (QPushButton* b : {Button1, Button2, Button3, Button5, Button6, Button4})
        panel->addWidget(b, 0, column++);
    panel->addWidget(new QLabel(QStringLiteral("自动编号起始值(每条自动加一)"), this), 1, 0, 1, 2);
    panel->addWidget(Edit1, 1, 2);
    panel->addWidget(Label1, 1, 3);
    panel->addWidget(Label2, 1, 4);
    panel->addWidget(Label12, 1, 5);
    panel->addWidget(ProgressBar1, 2, 0, 1, 6);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panel);
    layout->addWidget(ListView1, 1);
    layout->addWidget(Edit2);
    layout->addWidget(Memo1);
    resize(1000, 640);
}

void TInMarcFm::Button1Click()
{
    // This reset and the default start value below happen even when the file dialog is then
    // cancelled.
    ListView1->clear();
    previews_.clear();
    const QDateTime now = clock_.now();
    // Seconds, month and day joined without padding: at second 07 on 3 March this gives "0733",
    // which startValue reads as 733.
    Edit1->setText(now.toString(QStringLiteral("ss")) + QString::number(now.date().month()) +
                   QString::number(now.date().day()));
    const std::optional<QString> chosen = Prompt::openFile(this, QStringLiteral("打开marc文件"));
    if (!chosen)
        return;
    // The database's own files are never opened through another handle.
    if (chosen->isEmpty() || heldfiles::isHeld(*chosen) || !QFile::exists(*chosen)) {
        Prompt::error(this, QStringLiteral("打开文件失败！"));
        return;
    }
    // Button2Click reads this name, checking again whether the database holds it.
    fileName_ = *chosen;
    Button2->setEnabled(true);
}

void TInMarcFm::Button2Click()
{
    QElapsedTimer timer;
    timer.start();
    QByteArray bytes;
    // A held file or a failed open leaves bytes empty; parsing still runs on the empty bytes.
    if (!heldfiles::isHeld(fileName_)) {
        QFile file(fileName_);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        else
            Prompt::error(this, QStringLiteral("打开文件失败！") + QLatin1Char('\n') + file.errorString());
    }
    const marc::MarcFile read = marc::readMarc(bytes);
    // Repainting is off while items are added, so the list is not redrawn once per record.
    ListView1->setUpdatesEnabled(false);
    for (const marc::BookPreview& b : read.books) {
        // Appended rather than replaced: Button1Click is what clears previews_, and index i here
        // must stay row i of the list for Button3Click.
        previews_.append(b);
        ListView1->addTopLevelItem(new QTreeWidgetItem(b.values()));
    }
    ListView1->setUpdatesEnabled(true);
    Label1->setText(QStringLiteral("已导入:") + QString::number(previews_.size()));
    for (const marc::SkippedRecord& s : read.skipped)
        Memo1->appendPlainText(QStringLiteral("第%1行的记录不能读取(%2), 已跳过").arg(s.line).arg(s.reason));
    Label2->setText(elapsedText(timer));
    // Disabled after reading so the same file is not appended into previews_ a second time.
    Button2->setEnabled(false);
    Button3->setEnabled(true);
}

void TInMarcFm::Button3Click()
{
    if (previews_.isEmpty())
        return;
    const qint64 rows = previews_.size();
    const std::optional<qint64> start = marc::startValue(Edit1->text(), rows);
    if (!start) {
        // Calling again with zero rows tells the two refusals apart: "2147483000" with 1000 rows
        // fails above but passes here, so the too-large message is shown; "abc" fails both and
        // gets the not-a-number message.
        Edit1->setText(Edit1->text().trimmed());
        const bool decimal = marc::startValue(Edit1->text(), 0).has_value();
        Prompt::warn(this, decimal ? marc::tooLargeMessage(rows) : marc::notANumberMessage());
        Edit1->selectAll();
        Edit1->setFocus();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    ProgressBar1->setMaximum(int(rows));
    // PreviewRows numbers rows from 1, and the importer numbers each book start plus that number.
    marc::PreviewRows source(previews_);
    marc::MarcBookImporter importer(*start, state_.currentAdmin, clock_.today(), state_.DbKind);
    BarProgress progress(ProgressBar1);
    const import::ImportResult result = import::runImport(db_, source, importer, progress);
    for (const import::FailedRow& f : result.failed) {
        // Row numbers are 1-based, so row 1 is previews_[0]; the memo prints that zero-based
        // index.
        const marc::BookPreview& b = previews_[f.row.number - 1];
        Memo1->appendPlainText(QStringLiteral("%1 %2 %3 (%4)").arg(f.row.number - 1).arg(b.isbn, b.名称, f.reason));
        // Each failure overwrites the previous statement, leaving the last one shown.
        Edit2->setText(f.statement);
    }
    Label12->setText(QStringLiteral("时间:") + elapsedText(timer));
    Memo1->appendPlainText(QStringLiteral("成功导入了%1行").arg(result.imported));
    Memo1->appendPlainText(QStringLiteral("导入失败了%1行").arg(result.failed.size()));
    Prompt::info(this, QStringLiteral("完成!"));
    // Disabled so the same previews are not inserted twice; Button2Click enables it again after a
    // new read.
    Button3->setEnabled(false);
}

void TInMarcFm::Button5Click()
{
    if (ListView1->topLevelItemCount() == 0)
        return;
    ProgressBar1->setMaximum(ListView1->topLevelItemCount());
    // The bar is filled and 结束 shown only when the export returns a non-empty string; Button6Click
    // runs the same export without the bar or the message.
    if (!ExportListViewToExcel(this, ListView1).isEmpty()) {
        ProgressBar1->setValue(ListView1->topLevelItemCount());
        Prompt::info(this, QStringLiteral("结束"));
    }
}

void TInMarcFm::Button6Click()
{
    ExportListViewToExcel(this, ListView1);
}

} // namespace shelvar
