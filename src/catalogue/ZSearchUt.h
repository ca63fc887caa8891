#pragma once

#include "catalogue/CopyCatalogue.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace shelvar {

class TBkAddFm;

// 联机编目: searches a library catalogue over Z39.50 or SRU by ISBN, title
// or author, lists what it finds and writes the chosen record into the open
// book-entry window, ready to be saved there. The search runs off the
// interface thread; a target that does not answer in time gets a message.
class TZSearchFm : public QDialog {
    Q_OBJECT
public:
    TZSearchFm(TBkAddFm* entry, QList<CopyTarget> targets, QWidget* parent = nullptr);
    ~TZSearchFm() override;

    void Button1Click(); // 检索
    void Button2Click(); // 写入录入窗口
    void ListView1DblClick();

    // How long a target may take (10 s; tests shorten it).
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    bool searching() const { return searching_; }
    const QList<marc::BookPreview>& books() const { return books_; }

    QComboBox* ComboBox1; // 检索目标
    QComboBox* ComboBox2; // 检索途径
    QLineEdit* Edit1;     // 检索词
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QTreeWidget* ListView1;
    QLabel* Label1;       // what the last search found

signals:
    // A search ended: its records are listed, or its message was shown.
    void searchFinished();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(const CopySearch& result, const CopyCatalogue& catalogue);

    QPointer<TBkAddFm> entry_;
    QList<CopyTarget> targets_;
    int timeoutMs_ = CopyCatalogue::kTimeoutMs;
    bool searching_ = false;
    QList<marc::BookPreview> books_;
    QFutureWatcher<CopySearch>* watcher_ = nullptr;
    QTimer deadline_;
};

} // namespace shelvar
