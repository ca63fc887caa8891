/*
 * Keeps at most one live window per key and shows it in the requested mode. open reuses a window
 * whose guarded pointer is still set; otherwise it builds, records and shows a new one. Closing
 * deletes the widget, which nulls its QPointer entry, so a closed key opens fresh next time. The
 * file-scope blocking flag decides whether modal windows run their own nested event loop.
 */
#include "widgets/WindowRegistry.h"

#include <QDialog>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

namespace shelvar {

namespace {
bool g_blocking = true;
}

void WindowRegistry::setBlocking(bool blocking)
{
    g_blocking = blocking;
}

bool WindowRegistry::blocking()
{
    return g_blocking;
}

QWidget* WindowRegistry::open(const QString& key, Mode mode, const std::function<QWidget*()>& make)
{
    // A closed window's QPointer reads null here, so its stale entry is simply overwritten below.
    if (QWidget* existing = windows_.value(key)) {
        raise(existing);
        return existing;
    }
    QWidget* window = make();
    windows_.insert(key, window);
    show(window, mode);
    // Read back rather than returning window: a blocking modal window that was closed during show
    // is deleted by then, so this gives nullptr.
    return windows_.value(key).data();
}

int WindowRegistry::openCount() const
{
    int n = 0;
    for (const auto& w : windows_)
        n += w ? 1 : 0;
    return n;
}

void WindowRegistry::show(QWidget* window, Mode mode)
{
    // Deletion on close is what empties the registry entry.
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (mode == Mode::Modeless) {
        if (mdi_) {
            QMdiSubWindow* sub = mdi_->addSubWindow(window);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->setWindowTitle(window->windowTitle());
            // A window that closes itself (its 退出 button) takes its frame
            // with it; a frame that is itself being closed is gone by then.
            QPointer<QMdiSubWindow> frame(sub);
            QObject::connect(window, &QObject::destroyed, [frame] {
                // Deferred to the next event-loop turn so the frame is not closed from inside the
                // child's own destruction.
                QTimer::singleShot(0, [frame] {
                    if (frame)
                        frame->close();
                });
            });
            sub->show();
        } else {
            window->show();
        }
        return;
    }
    window->setWindowModality(Qt::ApplicationModal);
    if (!g_blocking) {
        window->show();
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->exec();
        return;
    }
    // The guard skips the loop when showing has already destroyed the window, since destroyed
    // would never fire again.
    QPointer<QWidget> guard(window);
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    if (guard)
        loop.exec();
}

void WindowRegistry::raise(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        if (mdi_)
            mdi_->setActiveSubWindow(sub);
        sub->showNormal();
        sub->raise();
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace shelvar
