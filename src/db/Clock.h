#pragma once

#include <QDate>
#include <QDateTime>

namespace shelvar {

// The one source of "today" and "now": the program makes one and hands it to
// the main window, which hands it on; tests hand in a FixedClock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;
    QDate today() const { return now().date(); }
};

class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : at_(std::move(at)) {}
    QDateTime now() const override { return at_; }
    void set(QDateTime at) { at_ = std::move(at); }

private:
    QDateTime at_;
};

} // namespace shelvar
