#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace tarvelo {

// The system's block on sleep, held while the program asks for it: idle
// sleep does not come while it is held; the screen may still blank and
// lock. However often it is asked for, there is one hold; it goes when it
// is no longer asked for, and at the latest with this object (or the
// process: the system lets go of a hold whose holder has gone).
//
// Which block it is is the platform's (sleepinhibitor_logind.cpp: logind's
// Inhibit over D-Bus, sleepinhibitor_windows.cpp: the thread's execution
// state, sleepinhibitor_none.cpp: none).
class SleepInhibitor : public QObject {
    Q_OBJECT
public:
    // `reason` is shown by the system beside the hold (`systemd-inhibit
    // --list`). `busAddress` is where logind is asked on Linux, empty for
    // the system bus; other systems have no use for it.
    static std::unique_ptr<SleepInhibitor> ForThisSystem(const QString &reason,
                                                         const QString &busAddress = {});

    // Asks for the hold or lets it go. The hold may come a moment later
    // (held()) or not at all (refused()); letting go is at once.
    virtual void setWanted(bool wanted) = 0;
    virtual bool isHeld() const = 0;

signals:
    // The system now refuses to sleep.
    void held();
    // The hold was let go.
    void released();
    // The system gave no hold (no logind, or it said no), in its words.
    void refused(const QString &why);

protected:
    SleepInhibitor() = default;
};

} // namespace tarvelo
