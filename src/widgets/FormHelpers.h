#pragma once

#include <QAction>
#include <QPushButton>
#include <QString>
#include <functional>
#include <initializer_list>
#include <type_traits>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolBar;
class QWidget;

namespace shelvar {

// Runs one handler of a window. Nothing it throws goes on into Qt's frames
// (they are not built to pass exceptions): the error is shown through Prompt
// and the window stays open and usable.
void runHandler(QWidget* window, const std::function<void()>& handler);

// Connects a signal to a window's handler (a member function without
// arguments, or a callable without arguments) run through runHandler; the
// signal's own arguments are not passed on.
template <class Sender, class Signal, class Window, class Handler>
QMetaObject::Connection onSignal(Sender* sender, Signal signal, Window* window, Handler handler)
{
    return QObject::connect(sender, signal, window, [window, handler] {
        runHandler(window, [&] {
            if constexpr (std::is_member_function_pointer_v<Handler>)
                (window->*handler)();
            else
                handler();
        });
    });
}

// A push button carrying its designer name as object name. It never becomes
// the default button by focus alone: Enter belongs to the box being typed in.
QPushButton* namedButton(const char* objectName, const QString& caption, QWidget* parent);
// The same, running the window's handler when clicked.
template <class Window, class Handler>
QPushButton* namedButton(const char* objectName, const QString& caption, Window* window, Handler handler)
{
    QPushButton* b = namedButton(objectName, caption, window);
    onSignal(b, &QPushButton::clicked, window, handler);
    return b;
}
// A text box carrying its designer name.
QLineEdit* namedEdit(const char* objectName, QWidget* parent);
// A multi-line text box of a fixed height, with its designer name; Tab leaves it.
QPlainTextEdit* namedMemo(const char* objectName, QWidget* parent, int height);
// A drop-down list that also takes typed text (a pick list), with its designer name.
QComboBox* namedCombo(const char* objectName, QWidget* parent);
// The window's tool bar, named "ToolBar1".
QToolBar* namedToolBar(QWidget* parent);
// A tool-bar command with its designer name.
QAction* namedAction(QToolBar* bar, const char* objectName, const QString& caption);
// The same, running the window's handler when triggered.
template <class Window, class Handler>
QAction* namedAction(QToolBar* bar, const char* objectName, const QString& caption, Window* window, Handler handler)
{
    QAction* a = namedAction(bar, objectName, caption);
    onSignal(a, &QAction::triggered, window, handler);
    return a;
}
// Runs action after each mouse click in the widget has been handled (so that
// selecting the text is not undone by the click placing the cursor).
void onClick(QWidget* widget, std::function<void()> action);
// The caption of an entry box: its label (bold for a required box), which
// also names the box for screen readers and takes the box's focus shortcut.
QLabel* captionOf(QWidget* box, const QString& caption, bool required = false);
// Buttons in a row at the right, as dialogs place them.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);

// The wait cursor while a long piece of work runs on the interface thread.
struct WaitCursor {
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace shelvar
