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

// The clock's tick comes at the start of each second, when its text
// changes: the time from `msecsSinceEpoch` to a millisecond past the next
// second's start, so that a tick never lands just before it.
inline int MillisecondsToNextSecond(qint64 msecsSinceEpoch) {
    const qint64 intoSecond = (msecsSinceEpoch % 1000 + 1000) % 1000;
    return int(1000 - intoSecond) + 1;
}

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    // Without the local time's conversion, which costs some microseconds.
    qint64 msecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

} // namespace tarvelo
