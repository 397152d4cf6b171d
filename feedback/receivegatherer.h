#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace tarvelo {

// The serial gathering: a data-received notification starts the timer;
// its third tick stops it, resets the count and asks for the read.
class ReceiveGatherer : public QObject {
    Q_OBJECT
public:
    static constexpr int ReadTick = 3;

    ReceiveGatherer(QTimer &timer, std::function<void()> read, QObject *parent = nullptr);

    void dataReceived();
    // One tick of the timer. The timer's owner connects its timeout here
    // (the gatherer does not, so a tick is never counted twice); tests call
    // it directly.
    void tick();
    int count() const { return m_count; }
    bool gathering() const { return m_timer.isActive(); }

private:
    QTimer &m_timer;
    std::function<void()> m_read;
    int m_count = 0;
};

} // namespace tarvelo
