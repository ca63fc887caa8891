#include "widgets/FormHelpers.h"

#include <QAction>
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

QAction* namedAction(QToolBar* bar, const char* objectName, const QString& caption)
{
    QAction* a = bar->addAction(caption);
    a->setObjectName(QString::fromLatin1(objectName));
    return a;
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
