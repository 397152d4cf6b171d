#pragma once

#include "scheduler.h"

#include "protocol/frame.h"
#include "protocol/transmitter.h"

#include <QString>
#include <QTimer>

#include <functional>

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
class ScheduledActions {
public:
    static constexpr int Repeats = 3;

    using Send = std::function<void(const FrameBuilder &, FrameOrigin)>;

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

    void ScheduleOnAction(FrameOrigin origin = FrameOrigin::Schedule);
    void ScheduleOffAction(FrameOrigin origin = FrameOrigin::Schedule);
    void SendModeFollowUp(int mode);
    void SendStopFollowUp();

    // The follow-up timers elapsed: send the follow-up, stop the timer.
    void modeFollowUpElapsed();
    void stopFollowUpElapsed();

    // The mode code of the row that fired last.
    int Moshi() const { return m_Moshi; }

private:
    void sendRepeatedly(Frame (*build)(quint8), QTimer &followUp, FrameOrigin origin,
                        FrameOrigin &followUpOrigin);

    QTimer &m_modeFollowUp;
    QTimer &m_stopFollowUp;
    Send m_send;
    int m_Moshi = 0;
    FrameOrigin m_modeFollowUpOrigin = FrameOrigin::Schedule;
    FrameOrigin m_stopFollowUpOrigin = FrameOrigin::Schedule;
};

} // namespace tarvelo
