#pragma once

#include <chrono>
#include <functional>

namespace tarvelo {

// The pauses before the attempts to rebuild a lost TCP link: none before
// the first, then about a second, doubling up to half a minute. Each pause
// is varied a little, so that programs that lost the same device server do
// not all knock again at the same moment.
class RetryPauses {
public:
    static constexpr std::chrono::milliseconds First{1000};
    static constexpr std::chrono::milliseconds Longest{30000};
    // Each pause is lengthened or shortened by up to this part of itself.
    static constexpr double Jitter = 0.1;

    // `spread` gives a number from -1 to 1 for each pause.
    explicit RetryPauses(std::function<double()> spread = RandomSpread);

    // The pause before the next attempt.
    std::chrono::milliseconds next();
    // The next attempt comes at once again.
    void restart() { m_base = std::chrono::milliseconds(0); }

    static double RandomSpread();

private:
    std::function<double()> m_spread;
    // The next pause before it is varied; zero: the next attempt comes at once.
    std::chrono::milliseconds m_base{0};
};

} // namespace tarvelo
