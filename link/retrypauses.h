#pragma once

#include <chrono>
#include <functional>

namespace tarvelo {

// The pauses between the attempts to rebuild a lost TCP link. Attempts that
// find no device come a few seconds apart however long it has been away,
// so that a device that answers again is reached soon. Only a device that
// takes the connection again and drops it soon after is knocked at less and
// less often: about a second, doubling up to half a minute while its links
// keep dropping. Each pause is varied a little, so that programs that lost
// the same device server do not all knock again at the same moment.
class RetryPauses {
public:
    struct Limits {
        // After an attempt that was refused or not answered.
        std::chrono::milliseconds unanswered{2000};
        // After the first link made again that dropped soon after; doubled
        // after each one more, up to the longest. Never shortened by the
        // variation, so the longest is a lower bound once it is reached.
        std::chrono::milliseconds afterBriefLink{1000};
        std::chrono::milliseconds longestAfterBriefLinks{30000};
        // Each pause is lengthened or shortened by up to this part of itself.
        double jitter = 0.1;
    };

    RetryPauses();
    // `spread` gives a number from -1 to 1 for each pause.
    explicit RetryPauses(Limits limits, std::function<double()> spread = RandomSpread);

    std::chrono::milliseconds afterFailedAttempt();
    std::chrono::milliseconds afterBriefLink();
    // A link held: the pause after the next brief one is the first again.
    void linkHeld() { m_afterBrief = m_limits.afterBriefLink; }

    static double RandomSpread();

private:
    std::chrono::milliseconds varied(std::chrono::milliseconds pause, double spread) const;

    Limits m_limits;
    std::function<double()> m_spread;
    std::chrono::milliseconds m_afterBrief; // before it is varied
};

} // namespace tarvelo
