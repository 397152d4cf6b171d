#pragma once

#include "schedule/scheduler.h"

#include "protocol/frame.h"
#include "protocol/transmitter.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

namespace tarvelo {

// What a row's mode code asks for one second after its on time: call track
// code - 1 for codes 1 to 8, start cruise for 9, nothing (an empty builder)
// for any other code.
FrameBuilder ModeFollowUp(int mode);

// The actions the scheduler finds, with their follow-ups. An on or off
// action sends its frame three times and then starts its follow-up timer,
// unless that timer is pending already: a second action within the second
// gets no second follow-up. The mode follow-up sends the mode of the row
// that fired last before its timer elapsed. A follow-up goes out with the
// origin of the action that started its timer.
//
// Actions that go out late are carried out one at a time, each after the
// follow-up of the one before: their rows were due at different times, and
// each on action's motion must follow its own row. Actions found while some
// wait go after them, so the order they were due holds.
//
// An action whose frames went nowhere for want of a link, any of them, is
// handed back to be carried out whole once a link is up again; it starts
// no follow-up. One whose frames could not even be built (an address that
// cannot be read) is spent all the same, as an action at its time is.
class ScheduledActions {
public:
    static constexpr int Repeats = 3;

    // Completes a frame with the device address and sends it: what became
    // of it, or nothing when the address cannot be read.
    using Send = std::function<std::optional<SendOutcome>(const FrameBuilder &, FrameOrigin)>;

    // What the owner learns of each action handed over as a DueAction.
    class Listener {
    public:
        // An action starts only while frames handed over would go out.
        virtual bool linkCarriesFrames() const = 0;
        // Just before the action's first frame.
        virtual void goingOut(const DueAction &due) = 0;
        // Its frames went out: each was taken by a live link.
        virtual void wentOut(const DueAction &due) = 0;
        // It did not go out (whole) and is the owner's to hold again.
        virtual void handedBack(const DueAction &due) = 0;

    protected:
        ~Listener() = default;
    };

    // The timers are the one-second follow-up timers; their owner connects
    // their timeouts to the two elapse steps below. Without a listener
    // every action goes out as if a link carried it.
    ScheduledActions(QTimer &modeFollowUp, QTimer &stopFollowUp, Send send,
                     Listener *listener = nullptr);

    // One action with the text of its row: Moshi from the row text, then
    // the on or off action. `origin` says whether it goes out at its time
    // or late.
    void carryOut(const ScheduleAction &action, const QString &rowText,
                  FrameOrigin origin = FrameOrigin::Schedule);
    // An action as the scheduler hands it over: at once when it is on time
    // and none waits, else after the ones waiting.
    void carryOut(const DueAction &due);
    // The link went down: what still waits would go nowhere; the caller
    // holds it again.
    QList<DueAction> takeWaiting() { return std::exchange(m_waiting, {}); }
    const QList<DueAction> &waiting() const { return m_waiting; }

    // The follow-up timers elapsed: send the follow-up, stop the timer.
    void modeFollowUpElapsed();
    void stopFollowUpElapsed();

    // The mode code of the row that fired last.
    int Moshi() const { return m_Moshi; }

private:
    // How an action's three frames fared.
    enum class Fate { WentOut, NotBuilt, NoLink };

    Fate carry(const ScheduleAction &action, const QString &rowText, FrameOrigin origin);
    Fate sendRepeatedly(Frame (*build)(quint8), QTimer &followUp, FrameOrigin origin,
                        FrameOrigin &followUpOrigin);
    void SendModeFollowUp(int mode);
    void SendStopFollowUp();
    void carryOutNextWaiting();
    void goOut(const DueAction &due);
    void handBack(const DueAction &due);

    QTimer &m_modeFollowUp;
    QTimer &m_stopFollowUp;
    Send m_send;
    Listener *m_listener;
    QList<DueAction> m_waiting;
    int m_Moshi = 0;
    FrameOrigin m_modeFollowUpOrigin = FrameOrigin::Schedule;
    FrameOrigin m_stopFollowUpOrigin = FrameOrigin::Schedule;
};

} // namespace tarvelo
