// The block on sleep on Windows: the main thread's execution state asks
// for the system to stay on (ES_SYSTEM_REQUIRED) until it is cleared; the
// display may still turn off. Windows shows no reason for it.

#include "session/sleepinhibitor.h"

#include <windows.h>

namespace tarvelo {

namespace {

class ExecutionStateSleepInhibitor final : public SleepInhibitor {
public:
    ~ExecutionStateSleepInhibitor() override {
        if (m_held)
            SetThreadExecutionState(ES_CONTINUOUS);
    }

    // The state belongs to the thread that sets it: the window's, always.
    void setWanted(bool wanted) override {
        if (wanted == m_held)
            return;
        const EXECUTION_STATE state = wanted ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS;
        if (SetThreadExecutionState(state) == 0) {
            if (wanted)
                emit refused(QStringLiteral("SetThreadExecutionState failed"));
            return;
        }
        m_held = wanted;
        if (m_held)
            emit held();
        else
            emit released();
    }

    bool isHeld() const override { return m_held; }

private:
    bool m_held = false;
};

} // namespace

std::unique_ptr<SleepInhibitor> SleepInhibitor::ForThisSystem(const QString &, const QString &) {
    return std::make_unique<ExecutionStateSleepInhibitor>();
}

} // namespace tarvelo
