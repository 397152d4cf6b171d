#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace tarvelo {

// The serial gathering: a data-received notification starts the timer;
// its third tick stops it, resets the count and asks for the read. A tick
// is the timer's interval long. The ticks before the third change nothing
// but the count, so the timer wakes the program only for the third: it
// runs once, for the ticks still to come, and its interval is a tick's
// again once it is stopped.
class ReceiveGatherer : public QObject {
    Q_OBJECT
public:
    static constexpr int ReadTick = 3;

    ReceiveGatherer(QTimer &timer, std::function<void()> read, QObject *parent = nullptr);

    void dataReceived();
    // One tick, stepped by hand (tests call it directly).
    void tick();
    // The timer ran out: the ticks up to the third have passed. The timer's
    // owner connects its timeout here (the gatherer does not, so a tick is
    // never counted twice).
    void readTickDue();
    int count() const { return m_count; }
    bool gathering() const { return m_timer.isActive(); }

private:
    QTimer &m_timer;
    std::function<void()> m_read;
    int m_tickMs = 0;
    int m_count = 0;
};

} // namespace tarvelo
