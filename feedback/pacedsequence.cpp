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

} // namespace tarvelo
