// Systems without a block on sleep that the program knows: asking for it
// is refused, once per request, and nothing else happens.

#include "session/sleepinhibitor.h"

namespace tarvelo {

namespace {

class NoSleepInhibitor final : public SleepInhibitor {
public:
    void setWanted(bool wanted) override {
        if (wanted)
            emit refused(QStringLiteral("no sleep inhibitor on this system"));
    }
    bool isHeld() const override { return false; }
};

} // namespace

std::unique_ptr<SleepInhibitor> SleepInhibitor::ForThisSystem(const QString &, const QString &) {
    return std::make_unique<NoSleepInhibitor>();
}

} // namespace tarvelo
