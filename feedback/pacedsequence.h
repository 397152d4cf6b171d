#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace tarvelo {

// Two frames paced by a timer and a tick counter: start() only enables the
// timer; tick 1 sends the first frame; tick 6 resets the counter, stops the
// timer and sends the second. A start while running changes nothing.
class PacedSequence : public QObject {
    Q_OBJECT
public:
    static constexpr int SecondTick = 6;

    PacedSequence(QTimer &timer, std::function<void()> first, std::function<void()> second,
                  QObject *parent = nullptr);

    void start();
    // One tick of the timer. The timer's owner connects its timeout here
    // (the sequence does not, so a tick is never counted twice); tests call
    // it directly.
    void tick();
    int count() const { return m_count; }
    bool running() const { return m_timer.isActive(); }

private:
    QTimer &m_timer;
    std::function<void()> m_first;
    std::function<void()> m_second;
    int m_count = 0;
};

} // namespace tarvelo
