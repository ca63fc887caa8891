/*
 * Builds the report viewer's main window and opens a report file dropped on it. dropEvent keeps
 * the local paths, openDropped takes the first one and asks routeFor how to open it, and open
 * shows it either in its family's preview or in a designer window, remembering that window in
 * preview or designer. The status bar's MarqueeLabel scrolls its hint on its own timer.
 */
#include "reportview/Form1Ut.h"

#include "report/ReportDesignerUt.h"
#include "report/ReportFamilyPreview.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"
#include "widgets/WindowRegistry.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace shelvar {

// The timer is a child of the label, so it is freed with it; every 60 ms it calls step, which
// moves the text two pixels.
MarqueeLabel::MarqueeLabel(const QString& text, QWidget* parent) : QLabel(text, parent), timer_(new QTimer(this))
{
    setObjectName(QStringLiteral("MarqueeStatus"));
    setMinimumWidth(200);
    connect(timer_, &QTimer::timeout, this, &MarqueeLabel::step);
    timer_->start(60);
}

void MarqueeLabel::step()
{
    // With width 200 and text 300 pixels wide, span is 500 and offset climbs 0, 2, ... 498 before
    // wrapping to 0; a zero span keeps offset at 0 instead of dividing by zero.
    const int span = width() + fontMetrics().horizontalAdvance(text());
    offset_ = span > 0 ? (offset_ + 2) % span : 0;
    update();
}

void MarqueeLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // The left edge is width - offset, so offset 0 puts the text just past the right side; the
    // rect is the text's width plus 4, wide enough for the whole text.
    p.drawText(QRect(width() - offset_, 0, fontMetrics().horizontalAdvance(text()) + 4, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(familyPreviewCaption());
    setAcceptDrops(true);

    N1 = menuBar()->addAction(QStringLiteral("关于"));
    N1->setObjectName(QStringLiteral("N1"));
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    onSignal(N1, &QAction::triggered, this, &TForm1::N1Click);

    rzpnl1 = new QWidget(this);
    rzpnl1->setObjectName(QStringLiteral("rzpnl1"));
    img1 = new QLabel(rzpnl1);
    img1->setObjectName(QStringLiteral("img1"));
    img1->setScaledContents(true);
    img1->setAlignment(Qt::AlignCenter);
    img1->setText(QStringLiteral("将报表文件拖放到这里"));
    RzBitBtn1 = namedButton("RzBitBtn1", QStringLiteral("退出"), this, &TForm1::RzBitBtn1Click);
    auto* layout = new QVBoxLayout(rzpnl1);
    layout->addWidget(img1, 1);
    layout->addLayout(buttonRow({RzBitBtn1}));
    setCentralWidget(rzpnl1);

    RzStatusBar1 = statusBar();
    RzStatusBar1->setObjectName(QStringLiteral("RzStatusBar1"));
    MarqueeStatus = new MarqueeLabel(QStringLiteral("将报表文件拖放入窗口即口,支持文件格式:frp,frf,fr,fr3,fp3"), this);
    RzStatusBar1->addWidget(MarqueeStatus, 1);
    resize(640, 420);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    QStringList files;
    // Only local files are kept; the drop is accepted even when none are, and openDropped then
    // opens nothing.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    event->acceptProposedAction();
    runHandler(this, [this, files] { openDropped(files); });
}

ReportRoute TForm1::openDropped(const QStringList& files)
{
    if (files.isEmpty())
        return {};
    const QString file = files.first(); // further files are ignored
    const ReportRoute route = routeFor(file);
    runHandler(this, [&] { open(file, route); });
    return route;
}

void TForm1::open(const QString& file, ReportRoute route)
{
    switch (route.open) {
    case ReportOpen::Nothing:
        return;
    case ReportOpen::Preview:
        preview = showFamilyPreview(this, PreparedReport::load(file), route.family);
        return;
    // The window deletes itself on close, which turns designer null; if openFile throws, the
    // window is deleted here before the exception travels on, and designer keeps its previous
    // value.
    case ReportOpen::Designer: {
        auto* window = new TReportDesignerFm(route.family, this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        try {
            window->openFile(file);
        } catch (...) {
            delete window;
            throw;
        }
        designer = window;
        // exec blocks until the designer closes; otherwise it is shown application-modal and open
        // returns at once.
        if (WindowRegistry::blocking()) {
            window->exec();
        } else {
            window->setWindowModality(Qt::ApplicationModal);
            window->show();
        }
        return;
    }
    }
}

void TForm1::RzBitBtn1Click()
{
    close();
}

void TForm1::N1Click()
{
    Prompt::info(this, QStringLiteral("报表浏览器 reportview: 打开和设计报表文件。本程序是图书管理系统的一部分,版权归其作者所有。"),
                 QStringLiteral("关于"));
}

} // namespace shelvar
