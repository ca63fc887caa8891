#pragma once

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
// A tool-bar command with its designer name.
QAction* namedAction(QToolBar* bar, const char* objectName, const QString& caption);
// Runs action after each mouse click in the widget has been handled (so that
// selecting the text is not undone by the click placing the cursor).
void onClick(QWidget* widget, std::function<void()> action);
// Buttons in a row at the right, as dialogs place them.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);

} // namespace shelvar
