#pragma once

#include "reportview/ReportRouting.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>

class QPushButton;
class QStatusBar;
class QTimer;

namespace shelvar {

class ReportPreview;
class TReportDesignerFm;

// A status-bar text that scrolls from right to left and starts again.
class MarqueeLabel : public QLabel {
    Q_OBJECT
public:
    explicit MarqueeLabel(const QString& text, QWidget* parent = nullptr);
    int offset() const { return offset_; }
    void step();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timer_;
    int offset_ = 0;
};

// reportview's window: report files dropped on it open in the designer or
// the preview of their family.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // Handles a drop: the first file only. Errors are shown in a box and the
    // window keeps accepting drops. Returns what the file was opened as.
    ReportRoute openDropped(const QStringList& files);

    void RzBitBtn1Click(); // 退出
    void N1Click();        // 关于

    // The window the last drop opened (tests look at them).
    QPointer<TReportDesignerFm> designer;
    QPointer<ReportPreview> preview;

    QAction* N1;
    QWidget* rzpnl1;
    QLabel* img1;
    QPushButton* RzBitBtn1;
    QStatusBar* RzStatusBar1;
    MarqueeLabel* MarqueeStatus;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void open(const QString& file, ReportRoute route);
};

} // namespace shelvar
