#include "feedback/receivegatherer.h"

namespace tarvelo {

ReceiveGatherer::ReceiveGatherer(QTimer &timer, std::function<void()> read, QObject *parent)
    : QObject(parent)
    , m_timer(timer)
    , m_read(std::move(read))
    , m_tickMs(timer.interval()) {}

void ReceiveGatherer::dataReceived() {
    // Bytes that arrive while gathering join the chunk; the count goes on.
    if (m_timer.isActive())
        return;
    m_tickMs = m_timer.interval();
    m_timer.start(m_tickMs * qMax(1, ReadTick - m_count));
}

void ReceiveGatherer::tick() {
    ++m_count;
    if (m_count < ReadTick)
        return;
    // Reset before the read, so a failing read still leaves the path ready
    // for the next notification.
    m_count = 0;
    m_timer.stop();
    m_timer.setInterval(m_tickMs);
    m_read();
}

void ReceiveGatherer::readTickDue() {
    m_count = ReadTick - 1;
    tick();
}

} // namespace tarvelo
