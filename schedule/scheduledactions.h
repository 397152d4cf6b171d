#pragma once

#include "scheduler.h"

#include "protocol/frame.h"
#include "protocol/transmitter.h"

#include <QString>
#include <QTimer>

#include <functional>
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
class ScheduledActions {
public:
    static constexpr int Repeats = 3;

    using Send = std::function<void(const FrameBuilder &, FrameOrigin)>;
    using LateNotice = std::function<void(const DueAction &)>;

    // `send` completes a frame with the device address and sends it, or
    // drops it when the address cannot be read. The timers are the window's
    // one-second follow-up timers; their owner connects their timeouts to
    // the two elapse steps below.
    ScheduledActions(QTimer &modeFollowUp, QTimer &stopFollowUp, Send send);

    // One action that SchedulerTick found, with the text of its row:
    // Moshi from the row text, then the on or off action. `origin` says
    // whether it goes out at its time or late.
    void carryOut(const ScheduleAction &action, const QString &rowText,
                  FrameOrigin origin = FrameOrigin::Schedule);
    // An action as the scheduler hands it over: at once when it is on time
    // and none waits, else after the ones waiting.
    void carryOut(const DueAction &due);
    // Told just before a late action goes out.
    void setLateNotice(LateNotice notice) { m_lateNotice = std::move(notice); }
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
    void ScheduleOnAction(FrameOrigin origin);
    void ScheduleOffAction(FrameOrigin origin);
    void SendModeFollowUp(int mode);
    void SendStopFollowUp();
    void sendRepeatedly(Frame (*build)(quint8), QTimer &followUp, FrameOrigin origin,
                        FrameOrigin &followUpOrigin);
    void carryOutNextWaiting();

    QTimer &m_modeFollowUp;
    QTimer &m_stopFollowUp;
    Send m_send;
    LateNotice m_lateNotice;
    QList<DueAction> m_waiting;
    int m_Moshi = 0;
    FrameOrigin m_modeFollowUpOrigin = FrameOrigin::Schedule;
    FrameOrigin m_stopFollowUpOrigin = FrameOrigin::Schedule;
};

} // namespace tarvelo
