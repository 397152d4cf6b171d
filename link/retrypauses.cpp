/*
 * Scales a fixed base pause by a freshly drawn factor on each call; no attempts are counted, so
 * pauses never grow with repeated failures.
 */
#include "link/retrypauses.h"

#include <QRandomGenerator>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace tarvelo {

RetryPauses::RetryPauses()
    : RetryPauses(Limits{}) {}

RetryPauses::RetryPauses(Limits limits, std::function<double()> spread)
    : m_limits(limits)
    , m_spread(std::move(spread)) {}

std::chrono::milliseconds RetryPauses::afterFailedAttempt() const {
    return varied(m_limits.unanswered, spread());
}

std::chrono::milliseconds RetryPauses::afterBriefLink() const {
    // Dropping the sign leaves 30000 ms to 33000 ms with the default limits.
    return varied(m_limits.afterBriefLink, std::abs(spread()));
}

double RetryPauses::spread() const {
    // Holds a supplied function to the range that jitter assumes.
    return std::clamp(m_spread(), -1.0, 1.0);
}

std::chrono::milliseconds RetryPauses::varied(std::chrono::milliseconds pause,
                                              double spread) const {
    // 2000 ms with jitter 0.1 and spread -0.5 gives 1900 ms.
    return std::chrono::milliseconds(
        qRound64(double(pause.count()) * (1.0 + m_limits.jitter * spread)));
}

double RetryPauses::RandomSpread() {
    // bounded(2.0) excludes 2, so the result stays below 1.
    return QRandomGenerator::global()->bounded(2.0) - 1.0;
}

} // namespace tarvelo
