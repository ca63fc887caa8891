#include "db/Clock.h"

namespace shelvar {

QDateTime Clock::now() const
{
    // Whole seconds: stored times carry no fractions.
    QDateTime t = QDateTime::currentDateTime();
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

} // namespace shelvar
