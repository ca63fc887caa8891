/*
 * The Excel import dialog. Button3 picks a workbook and lists its header row beside the field list
 * of the import kind. Button6 reads the sheet again, builds the record numbering, a SheetImporter
 * and SheetRows, and hands them to runImport with a progress that polls the cancel flag.
 * showResult then writes the failed rows to the memo, to the optional failed-rows list and to the
 * statement edit, and appends the summary. The four subclasses differ only in the Look they pass.
 * running_ and cancelRequested_ are shared by the run, Button9 and closeEvent.
 */
#include "importui/InExcelUt.h"

#include "config/LoginState.h"
#include "db/Clock.h"
#include "db/Db.h"
#include "spreadsheet/ExcelExport.h"
#include "spreadsheet/SheetReaderProcess.h"
#include "widgets/FormHelpers.h"
#include "widgets/InputFilters.h"
#include "widgets/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace shelvar {

namespace {

// The failure guidance shared by the book, periodical and loan windows.
const QString kBookReasons = QStringLiteral(
    "导入失败的原因有很多,比如Excel中的编号和系统内已存在的编号重复,或者该是数字的项目确出现了字符/文字等原因,"
    "还有就是日期的格式(2008-8-8).");

QLabel* namedLabel(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLabel* guidance(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// Shows the row being imported and lets the cancel button be pressed.
class WindowProgress : public import::Progress {
public:
    // cancel_ refers to the dialog's own flag, so a Button9 click handled during processEvents is
    // seen at the next cancelled() check.
    WindowProgress(QProgressBar* bar, const bool& cancel) : bar_(bar), cancel_(cancel) {}
    void advanced(qint64 done, std::optional<qint64>) override
    {
        // Repaints and lets events through only every 64 rows: done 64 sets the bar to 65, and
        // done 100 changes nothing.
        if (done % 64 != 0)
            return;
        // Clamped so the bar never passes the maximum set from the sheet's row count.
        bar_->setValue(int(std::min<qint64>(done + 1, bar_->maximum()))); // the sheet row being imported
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    }
    bool cancelled() const override { return cancel_; }

private:
    QProgressBar* bar_;
    const bool& cancel_;
};

} // namespace

TInExcelFm::TInExcelFm(const Look& look, Db& db, const LoginState& state, const Clock& clock, QWidget* parent)
    : QDialog(parent), look_(look), table_(import::ImportTable::of(look.kind)), db_(db), state_(state), clock_(clock)
{
    setObjectName(QString::fromLatin1(look.objectName));
    setWindowTitle(look.caption);

    Button3 = namedButton("Button3", QStringLiteral("选择Excel"), this, &TInExcelFm::Button3Click);
    Button6 = namedButton("Button6", QStringLiteral("开始导入"), this, &TInExcelFm::Button6Click);
    Button9 = namedButton("Button9", QStringLiteral("取消导入"), this, &TInExcelFm::Button9Click);
    Button5 = namedButton("Button5", QStringLiteral("清空list"), this, &TInExcelFm::Button5Click);
    Button4 = namedButton("Button4", QStringLiteral("退出"), this, &TInExcelFm::Button4Click);
    // The cancel button is enabled only while a run is going.
    Button9->setEnabled(false);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox2 = new QListWidget(this);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    auto* captionA = new QLabel(QStringLiteral("Excel第一行"), this);
    auto* captionB = new QLabel(QStringLiteral("数据库字段名"), this);
    captionA->setBuddy(ListBox1);
    captionB->setBuddy(ListBox2);
    ListBox1->setAccessibleName(captionA->text());
    ListBox2->setAccessibleName(captionB->text());

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    auto* memoCaption = new QLabel(QStringLiteral("导入失败的行号"), this);
    memoCaption->setBuddy(Memo1);
    Memo1->setAccessibleName(memoCaption->text());

    Edit1 = namedEdit("Edit1", this);
    Edit1->setReadOnly(true);
    Edit1->setAccessibleName(QStringLiteral("失败的语句"));
    Edit1->setVisible(look.showStatement);

    Label1 = namedLabel("Label1", this);
    Label2 = namedLabel("Label2", this);
    Label12 = namedLabel("Label12", this);
    Label12->setVisible(look.showTime);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setMinimum(0);

    auto* lists = new QGridLayout;
    lists->addWidget(captionA, 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("A  导入  B"), this), 0, 1);
    lists->addWidget(captionB, 0, 2);
    lists->addWidget(ListBox1, 1, 0);
    lists->addWidget(ListBox2, 1, 2);

    auto* side = new QVBoxLayout;
    side->addWidget(guidance(QStringLiteral("A表显示的是要导入的Excel表的第一行标题,B表是系统内数据项目名称."), this));
    side->addWidget(guidance(QStringLiteral("首先要把Excel的每列的数据按照B表的前后顺序调整好."), this));
    side->addWidget(guidance(
        QStringLiteral("请仔细检查确保A表内的项目与B表内的项目对应一致.否则导入的数据可能不正确.没有的项目可以在Excel中加入"
                       "空白列,有数据的项目一定要保证和要导入的项目名称是同一行.编号和名称是必有项目,编号必须唯一不能重复,"
                       "如果你的Excel数据中没有编号,可以选择系统自动增加编号."),
        this));
    side->addWidget(guidance(look.failureReasons, this));
    if (look.autoNumberHint)
        side->addWidget(guidance(QStringLiteral("如果您的Excel数据中没有编号,那么请选择自动增加编号."), this));
    side->addWidget(Label1);
    side->addWidget(Label2);

    // Without a date-time caption the numbering widgets are never created. FormShow, Button6Click
    // and the numbering arguments test these pointers before using them.
    if (!look.dateTimeBoxCaption.isEmpty()) {
        CheckBox1 = new QCheckBox(look.dateTimeBoxCaption, this);
        CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
        CheckBox2 = new QCheckBox(QStringLiteral("自定义起始编号"), this);
        CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
        onSignal(CheckBox2, &QCheckBox::toggled, this, &TInExcelFm::CheckBox2Click);
        Edit2 = namedEdit("Edit2", this);
        Edit2->setAccessibleName(CheckBox2->text());
        allowDigitsOnly(Edit2);
        Button8 = namedButton("Button8", QStringLiteral("确定"), this, &TInExcelFm::Button8Click);
        Label14 = namedLabel("Label14", this);
        Label14->setAccessibleName(QStringLiteral("起始编号"));
        auto* numbering = new QHBoxLayout;
        numbering->addWidget(CheckBox1);
        numbering->addWidget(CheckBox2);
        numbering->addWidget(Edit2);
        numbering->addWidget(Button8);
        numbering->addWidget(Label14);
        side->addLayout(numbering);
    }
    side->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(lists, 3);
    top->addLayout(side, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 3);
    layout->addWidget(memoCaption);
    layout->addWidget(Memo1, 1);
    if (look.failedList) {
        ListView1 = new QTreeWidget(this);
        ListView1->setObjectName(QStringLiteral("ListView1"));
        ListView1->setRootIsDecorated(false);
        // A blank first column for the row number, twenty columns numbered 0 to 19, then the
        // reason. showResult fills exactly these 22 cells per failed row.
        QStringList header{QString()};
        for (int c = 0; c < 20; ++c)
            header << QString::number(c);
        header << QStringLiteral("失败原因");
        ListView1->setHeaderLabels(header);
        auto* listCaption = new QLabel(QStringLiteral("失败的记录"), this);
        listCaption->setBuddy(ListView1);
        ListView1->setAccessibleName(listCaption->text());
        layout->addWidget(listCaption);
        layout->addWidget(ListView1, 1);
        Button7 = namedButton("Button7", QStringLiteral(" 生成Excel"), this, &TInExcelFm::Button7Click);
    }
    layout->addWidget(Edit1);
    layout->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Label12);
    buttons->addStretch();
    for (QPushButton* b : {Button3, Button6, Button9, Button5})
        buttons->addWidget(b);
    if (Button7)
        buttons->addWidget(Button7);
    buttons->addWidget(Button4);
    layout->addLayout(buttons);
    resize(1000, 720);
    // Also run once here, so the field list and labels start filled.
    FormShow();
}

void TInExcelFm::FormShow()
{
    if (Edit2) {
        Edit2->clear();
        Edit2->setEnabled(CheckBox2->isChecked());
        // The current stamp is shown as the default start number. Button8 may replace it, and
        // Button6Click passes this label's text to RecordNumbering as the start.
        Label14->setText(clock_.now().toString(QStringLiteral("yyMMddhhmm")));
    }
    Memo1->clear();
    Button6->setEnabled(false);
    ListBox2->clear();
    ListBox2->addItems(table_.listB);
    Label1->clear();
    Label2->clear();
}

void TInExcelFm::Button3Click()
{
    ProgressBar1->setValue(0);
    ListBox1->clear();
    Memo1->clear();
    const std::optional<QString> chosen =
        Prompt::openFile(this, QStringLiteral("选择Excel"), QStringLiteral("Excel (*.xls *.xlsx);;xls (*.xls);;xlsx (*.xlsx)"));
    if (!chosen)
        return;
    path_ = *chosen;
    SheetData sheet;
    QString error;
    // A failed read leaves Start disabled, so Button6Click never runs without a path that once
    // read.
    if (!readActiveSheetIsolated(path_, &sheet, &error)) {
        Button6->setEnabled(false);
        Prompt::error(this, error);
        return;
    }
    // The first row is the header, so it is not counted; an empty sheet shows 0 rather than -1.
    Label1->setText(QString::number(std::max(0, sheet.rowCount() - 1)) + QStringLiteral("条数据(行数)"));
    Label2->setText(QString::number(sheet.columnCount) + QStringLiteral("个项目(列数)"));
    for (int c = 0; c < sheet.columnCount; ++c)
        ListBox1->addItem(cellText(sheet.cell(0, c)));
    Button6->setEnabled(true);
}

void TInExcelFm::Button6Click()
{
    QElapsedTimer started;
    started.start();
    SheetData sheet;
    QString error;
    // The file is read again at start, so what goes in is the workbook as it is now, not as it was
    // when chosen.
    if (!readActiveSheetIsolated(path_, &sheet, &error)) {
        Prompt::error(this, error);
        return;
    }
    // At least 1, so an empty sheet still gives a valid bar range.
    ProgressBar1->setMaximum(std::max(1, sheet.rowCount()));
    import::RecordNumbering numbering(CheckBox1 && CheckBox1->isChecked(), CheckBox2 && CheckBox2->isChecked(),
                                      Label14 ? Label14->text() : QString(), clock_.now());
    import::SheetImporter importer(table_, std::move(numbering), clock_, state_.currentAdmin, state_.DbKind);
    import::SheetRows rows(sheet, table_.sheetColumns());

    // While rows go in, only the cancel button answers (the progress lets
    // events through between rows).
    cancelRequested_ = false;
    running_ = true;
    // Start stays disabled after the run: settle does not enable it and showResult disables it, so
    // a new run needs a workbook chosen again.
    const QList<QPushButton*> idle{Button3, Button4, Button5, Button6};
    for (QPushButton* b : idle)
        b->setEnabled(false);
    Button9->setEnabled(true);
    auto settle = [&] {
        running_ = false;
        Button9->setEnabled(false);
        for (QPushButton* b : {Button3, Button4, Button5})
            b->setEnabled(true);
    };
    WindowProgress progress(ProgressBar1, cancelRequested_);
    // The catch restores the buttons and the running flag before rethrowing, for instance when the
    // connection is lost mid-run.
    try {
        result_ = import::runImport(db_, rows, importer, progress);
    } catch (...) {
        settle();
        throw;
    }
    settle();
    ProgressBar1->setValue(ProgressBar1->maximum());
    showResult(started);
}

void TInExcelFm::showResult(const QElapsedTimer& started)
{
    for (const import::FailedRow& f : result_.failed) {
        const QString reason = f.reason.simplified(); // one memo line per row, whatever the engine's text
        Memo1->appendPlainText(QString::number(f.row.number) + u' ' + f.description + QStringLiteral("  ") + reason);
        if (look_.showStatement)
            Edit1->setText(f.statement);
        if (ListView1) {
            QStringList cells{QString::number(f.row.number)};
            for (int c = 0; c < 20; ++c)
                cells << f.row.cells.value(c).toString();
            cells << reason;
            ListView1->addTopLevelItem(new QTreeWidgetItem(cells));
        }
    }
    if (look_.showTime)
        Label12->setText(QStringLiteral("时间:") + QTime(0, 0).addMSecs(int(started.elapsed())).toString(QStringLiteral("hh:mm:ss")));
    for (const QString& line : import::summaryLines(result_))
        Memo1->appendPlainText(line);
    Prompt::info(this, QStringLiteral("完成!"));
    // Start is disabled again so the same sheet is not imported twice without choosing it again.
    Button6->setEnabled(false);
}

void TInExcelFm::Button5Click()
{
    ListBox1->clear();
    Memo1->clear();
}

void TInExcelFm::Button4Click() { close(); }

void TInExcelFm::Button7Click()
{
    if (ListView1)
        ExportListViewToExcel(this, ListView1);
}

void TInExcelFm::Button8Click()
{
    // An empty entry leaves the current start number in place.
    const QString start = Edit2->text().trimmed();
    if (!start.isEmpty())
        Label14->setText(start);
}

void TInExcelFm::Button9Click() { cancelRequested_ = true; }

void TInExcelFm::closeEvent(QCloseEvent* event)
{
    if (running_) {
        // The cancel is seen by the progress at its next check, and runImport keeps the rows
        // already taken.
        cancelRequested_ = true; // the run stops at the next row; the window stays to show what went in
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TInExcelFm::CheckBox2Click() { Edit2->setEnabled(CheckBox2->isChecked()); }

// Each window passes its import kind, object name, caption, numbering caption and failure
// guidance, followed by four Look flags.
TInExcelDataFm::TInExcelDataFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent)
    : TInExcelFm({import::ImportKind::Books, "TInExcelDataFm", QStringLiteral("Excel导入"),
                  QStringLiteral("系统随机自动编号"), kBookReasons, true, true, true, true},
                 db, state, clock, parent)
{
}

TInExcelRdFm::TInExcelRdFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent)
    : TInExcelFm({import::ImportKind::Readers, "TInExcelRdFm", QStringLiteral("读者资料Excel导入"),
                  QStringLiteral("自动增加编号"),
                  QStringLiteral("导入失败的原因有很多,比如Excel中的编号和系统内已存在的编号重复等"), true, false, false,
                  false},
                 db, state, clock, parent)
{
}

TInExcelQkFm::TInExcelQkFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent)
    : TInExcelFm({import::ImportKind::Periodicals, "TInExcelQkFm", QStringLiteral("期刊资料Excel导入"),
                  QStringLiteral("系统自动编号"), kBookReasons, true, true, true, true},
                 db, state, clock, parent)
{
}

// An empty numbering caption means the loan window gets no numbering widgets.
TInExcelJyFm::TInExcelJyFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent)
    : TInExcelFm({import::ImportKind::Loans, "TInExcelJyFm", QStringLiteral("Excel导入"), QString(), kBookReasons,
                  false, false, true, true},
                 db, state, clock, parent)
{
}

} // namespace shelvar
