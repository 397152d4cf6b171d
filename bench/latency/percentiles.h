#pragma once

#include <vector>

namespace tarvelo::bench {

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
