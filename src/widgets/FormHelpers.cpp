#include "widgets/FormHelpers.h"

#include <QAction>
#include <QEvent>
#include <QTimer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolBar>

namespace shelvar {

QPushButton* namedButton(const char* objectName, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setAutoDefault(false);
    return b;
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
    ClickFilter(QWidget* widget, std::function<void()> action) : QObject(widget), action_(std::move(action)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            QTimer::singleShot(0, watched, action_);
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

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* b : buttons)
        row->addWidget(b);
    return row;
}

} // namespace shelvar
