#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QMdiArea;

namespace shelvar {

// At most one instance of each window class: created on first use, freed and
// forgotten when closed. A modeless window that is already open is brought to
// the front instead of being created again. Modal windows block their caller,
// except in tests, which switch blocking off and drive the window themselves.
class WindowRegistry {
public:
    enum class Mode { Modal, Modeless };

    // Modeless windows become sub-windows of this area when it is set.
    void setMdiArea(QMdiArea* area) { mdi_ = area; }
    static void setBlocking(bool blocking);
    static bool blocking();

    template <class W>
    W* open(Mode mode, const std::function<W*()>& make)
    {
        return qobject_cast<W*>(open(QString::fromLatin1(W::staticMetaObject.className()), mode,
                                     [&]() -> QWidget* { return make(); }));
    }

    template <class W>
    W* find() const
    {
        return qobject_cast<W*>(find(QString::fromLatin1(W::staticMetaObject.className())));
    }

    // The same for windows of one class that stand for several named windows
    // (the code-table editors): the key is the window's own name. Returns the
    // window, or nullptr when a blocking modal window was closed again.
    QWidget* open(const QString& key, Mode mode, const std::function<QWidget*()>& make);
    QWidget* find(const QString& key) const { return windows_.value(key).data(); }

    int openCount() const;

private:
    void show(QWidget* window, Mode mode);
    void raise(QWidget* window);

    QHash<QString, QPointer<QWidget>> windows_;
    QMdiArea* mdi_ = nullptr;
};

} // namespace shelvar
