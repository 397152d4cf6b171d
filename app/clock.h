#pragma once

#include <QDateTime>

namespace tarvelo {

// The one source of the current date and time, so the clock and the
// schedule can be driven by a set time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace tarvelo
