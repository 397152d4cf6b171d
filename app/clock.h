#pragma once

#include <QDateTime>

namespace tarvelo {

// The one source of the current date and time, so the clock and the
// schedule can be driven by a set time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The same moment in milliseconds since 1970 UTC, for those who ask
    // often and need no local time.
    virtual qint64 msecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    // Without the local time's conversion, which costs some microseconds.
    qint64 msecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

} // namespace tarvelo
