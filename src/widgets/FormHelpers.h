#pragma once

#include <QAction>
#include <QString>
#include <functional>
#include <initializer_list>

class QAction;
class QHBoxLayout;
class QPushButton;
class QToolBar;
class QWidget;

namespace shelvar {

// A push button carrying its designer name as object name. It never becomes
// the default button by focus alone: Enter belongs to the box being typed in.
QPushButton* namedButton(const char* objectName, const QString& caption, QWidget* parent);
// The window's tool bar, named "ToolBar1".
QToolBar* namedToolBar(QWidget* parent);
// A tool-bar command with its designer name.
QAction* namedAction(QToolBar* bar, const char* objectName, const QString& caption);
// The same, running the window's handler when triggered.
template <class Window, class Handler>
QAction* namedAction(QToolBar* bar, const char* objectName, const QString& caption, Window* window, Handler handler)
{
    QAction* a = namedAction(bar, objectName, caption);
    QObject::connect(a, &QAction::triggered, window, handler);
    return a;
}
// Runs action after each mouse click in the widget has been handled (so that
// selecting the text is not undone by the click placing the cursor).
void onClick(QWidget* widget, std::function<void()> action);
// Buttons in a row at the right, as dialogs place them.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);

} // namespace shelvar
