/*
 * Builds the small widgets windows are made of, each carrying its designer name as object name,
 * and keeps window handlers from throwing into Qt: runHandler catches whatever a handler throws
 * and shows it through Prompt. onClick defers an action until the click itself has been handled,
 * and WaitCursor holds the wait cursor for the life of a scope.
 */
#include "widgets/FormHelpers.h"

#include <QPlainTextEdit>

#include "db/Db.h"
#include "db/Money.h"
#include "widgets/Prompt.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QEvent>
#include <QTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>

namespace shelvar {

void runHandler(QWidget* window, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const DbError& e) {
        Prompt::error(window, e.message());
    } catch (const MoneyOutOfRange&) {
        Prompt::error(window, MoneyOutOfRange::message());
    } catch (const std::exception& e) {
        Prompt::error(window, QString::fromUtf8(e.what()));
    } catch (...) {
        Prompt::error(window, QStringLiteral("发生了未知的错误，这次操作没有完成。"));
    }
}

QPushButton* namedButton(const char* objectName, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setAutoDefault(false);
    return b;
}

QPlainTextEdit* namedMemo(const char* objectName, QWidget* parent, int height)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(objectName));
    m->setTabChangesFocus(true);
    m->setFixedHeight(height);
    return m;
}

QLineEdit* namedEdit(const char* objectName, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(objectName));
    return e;
}

QComboBox* namedCombo(const char* objectName, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(objectName));
    c->setEditable(true);
    // Typed text selects or stays as text but is never added to the list as a new item.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QToolBar* namedToolBar(QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    return bar;
}

QAction* namedAction(QToolBar* bar, const char* objectName, const QString& caption)
{
    QAction* a = bar->addAction(caption);
    a->setObjectName(QString::fromLatin1(objectName));
    return a;
}

namespace {

class ClickFilter : public QObject {
public:
    // The filter is parented to the widget, so it is deleted along with it.
    ClickFilter(QWidget* widget, std::function<void()> action) : QObject(widget), action_(std::move(action)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            QTimer::singleShot(0, watched, action_);
        // Returning false lets the widget still handle the press itself.
        return false;
    }

private:
    std::function<void()> action_;
};

} // namespace

void onClick(QWidget* widget, std::function<void()> action)
{
    widget->installEventFilter(new ClickFilter(widget, std::move(action)));
}

QLabel* captionOf(QWidget* box, const QString& caption, bool required)
{
    auto* label = new QLabel(caption, box->parentWidget());
    if (required) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    label->setBuddy(box);
    box->setAccessibleName(caption);
    return label;
}

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    // The stretch comes first so the buttons are pushed to the right edge.
    row->addStretch();
    for (QWidget* b : buttons)
        row->addWidget(b);
    return row;
}

WaitCursor::WaitCursor()
{
    // Override cursors stack, so each WaitCursor is paired with exactly one restore in its
    // destructor, and nested ones unwind correctly.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace shelvar
