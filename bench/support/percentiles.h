#pragma once

#include <chrono>
#include <vector>

namespace tarvelo::bench {

using SteadyClock = std::chrono::steady_clock;

// The time from `start` to now, in microseconds.
double MicrosecondsSince(SteadyClock::time_point start);

// The median and the 99th percentile of a set of durations, in microseconds.
struct Spread {
    double median = 0;
    double p99 = 0;
};

// Nearest-rank percentile: the smallest sample that at least `fraction` of
// all samples do not exceed. Zero for no samples.
double Percentile(std::vector<double> samples, double fraction);

Spread SpreadOf(const std::vector<double> &samples);

} // namespace tarvelo::bench
