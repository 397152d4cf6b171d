#pragma once

#include <chrono>
#include <functional>

namespace tarvelo {

// The pauses between the attempts to rebuild a lost TCP link. Attempts that
// find no device come a few seconds apart however long it has been away,
// so that a device that answers again is reached soon. A device that takes
// the connection again and drops it soon after is not hammered: it is asked
// again only after half a minute, each time it does so. Each pause is
// varied a little, so that programs that lost the same device server do not
// all knock again at the same moment.
class RetryPauses {
public:
    struct Limits {
        // After an attempt that was refused or not answered.
        std::chrono::milliseconds unanswered{2000};
        // After a link made again that dropped soon after. Only ever
        // lengthened by the variation: it is a lower bound.
        std::chrono::milliseconds afterBriefLink{30000};
        // Each pause is lengthened or shortened by up to this part of itself.
        double jitter = 0.1;
    };

    RetryPauses();
    // `spread` gives a number from -1 to 1 for each pause.
    explicit RetryPauses(Limits limits, std::function<double()> spread = RandomSpread);

    std::chrono::milliseconds afterFailedAttempt() const;
    std::chrono::milliseconds afterBriefLink() const;

    static double RandomSpread();

private:
    double spread() const;
    std::chrono::milliseconds varied(std::chrono::milliseconds pause, double spread) const;

    Limits m_limits;
    std::function<double()> m_spread;
};

} // namespace tarvelo
