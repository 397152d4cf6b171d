/*
 * Reduces timings to a median and a 99th percentile by nearest rank, so each result is a real
 * sample.
 */
#include "percentiles.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::bench {

double MicrosecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count();
}

double Percentile(std::vector<double> samples, double fraction) {
    if (samples.empty())
        return 0;
    const auto count = samples.size();
    // Ranks count from 1: nine samples at 0.5 give ceil(4.5) = 5, so index 4.
    const auto rank =
        std::clamp<std::size_t>(std::size_t(std::ceil(fraction * double(count))), 1, count);
    std::nth_element(samples.begin(), samples.begin() + (rank - 1), samples.end());
    return samples[rank - 1];
}

Spread SpreadOf(const std::vector<double> &samples) {
    return {Percentile(samples, 0.5), Percentile(samples, 0.99)};
}

} // namespace tarvelo::bench
