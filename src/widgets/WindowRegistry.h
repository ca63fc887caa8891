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
        const QString key = QString::fromLatin1(W::staticMetaObject.className());
        if (QWidget* existing = windows_.value(key)) {
            raise(existing);
            return static_cast<W*>(existing);
        }
        W* window = make();
        windows_.insert(key, window);
        show(window, mode);
        return qobject_cast<W*>(windows_.value(key).data());
    }

    template <class W>
    W* find() const
    {
        return static_cast<W*>(windows_.value(QString::fromLatin1(W::staticMetaObject.className())).data());
    }

    int openCount() const;

private:
    void show(QWidget* window, Mode mode);
    void raise(QWidget* window);

    QHash<QString, QPointer<QWidget>> windows_;
    QMdiArea* mdi_ = nullptr;
};

} // namespace shelvar
