#include "feedback/pacedsequence.h"

namespace tarvelo {

PacedSequence::PacedSequence(QTimer &timer, std::function<void()> first,
                             std::function<void()> second, QObject *parent)
    : QObject(parent)
    , m_timer(timer)
    , m_first(std::move(first))
    , m_second(std::move(second)) {}

void PacedSequence::start() {
    // QTimer::start would restart a running timer's interval; a start while
    // running must leave the sequence exactly where it is.
    if (!m_timer.isActive())
        m_timer.start();
}

void PacedSequence::tick() {
    ++m_count;
    if (m_count == 1) {
        m_first();
    } else if (m_count == SecondTick) {
        // Reset first, so the sequence is idle again even if sending fails.
        m_count = 0;
        m_timer.stop();
        m_second();
    }
}

ReceiveGatherer::ReceiveGatherer(QTimer &timer, std::function<void()> read, QObject *parent)
    : QObject(parent)
    , m_timer(timer)
    , m_read(std::move(read)) {}

void ReceiveGatherer::dataReceived() {
    // Bytes that arrive while gathering join the chunk; the count goes on.
    if (!m_timer.isActive())
        m_timer.start();
}

void ReceiveGatherer::tick() {
    ++m_count;
    if (m_count < ReadTick)
        return;
    // Reset before the read, so a failing read still leaves the path ready
    // for the next notification.
    m_count = 0;
    m_timer.stop();
    m_read();
}

} // namespace tarvelo
