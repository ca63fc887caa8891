#pragma once

#include <QString>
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
// Buttons in a row at the right, as dialogs place them.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);

} // namespace shelvar
