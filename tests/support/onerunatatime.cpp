// Every test program owns its loopback addresses, which keeps the programs
// of one suite apart; two runs of the same program (the suite started in two
// build folders at once, or twice in one) would still meet on them, and the
// second one could not listen and failed at once. So a run waits here, before
// main, until no other run of the same program is going on.

#include <QDir>
#include <QLockFile>

#include <cstdio>

namespace {

// Set once the run holds its lock: programs a test starts from its own
// executable, or from another one built with this file, run inside it.
constexpr char HeldVariable[] = "TARVELO_TEST_RUN_HELD";

class OneRunAtATime {
public:
    OneRunAtATime()
        : m_lock(QDir::temp().filePath(QStringLiteral("tarvelo-test-" TARVELO_TEST_NAME ".lock"))) {
        if (qEnvironmentVariableIsSet(HeldVariable))
            return;
        // A run may take minutes: only a run that is gone leaves a stale lock.
        m_lock.setStaleLockTime(0);
        if (!m_lock.tryLock(0)) {
            std::fprintf(stderr, "another run of %s is going on: waiting for it to end\n",
                         TARVELO_TEST_NAME);
            m_lock.lock();
        }
        qputenv(HeldVariable, "1");
    }

private:
    QLockFile m_lock;
};

const OneRunAtATime OneRun;

} // namespace
