/*
 * Doubles an unvaried base from call to call and varies only the value handed out, so the
 * variation never builds up.
 */
#include "link/retrypauses.h"

#include <QRandomGenerator>
#include <QtMath>

#include <algorithm>

namespace tarvelo {

RetryPauses::RetryPauses(std::function<double()> spread)
    : m_spread(std::move(spread)) {}

std::chrono::milliseconds RetryPauses::next() {
    const std::chrono::milliseconds base = m_base;
    m_base = base.count() == 0 ? First : std::min(base * 2, Longest);
    if (base.count() == 0)
        return base;
    const double varied = double(base.count()) * (1.0 + Jitter * std::clamp(m_spread(), -1.0, 1.0));
    // Capped again, since a base of 30000 ms lengthened by a tenth would give 33000.
    return std::min(std::chrono::milliseconds(qRound64(varied)), Longest);
}

double RetryPauses::RandomSpread() {
    return QRandomGenerator::global()->bounded(2.0) - 1.0;
}

} // namespace tarvelo
