#pragma once

#include <QEvent>
#include <QObject>
#include <cstdlib>

namespace shelvar::bench {

// Ends the process as soon as the watched window has painted once: the mark
// where the whole-process start-up figures stop.
class EndAtFirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        watched->event(event); // the paint itself, then the end
        std::_Exit(0);
    }
};

} // namespace shelvar::bench
