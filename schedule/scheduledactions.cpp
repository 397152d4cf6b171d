/*
 * Turns due schedule actions into repeated on or off frames, each kind followed by one delayed
 * frame when its timer elapses. Late actions pass through a waiting list that advances only while
 * neither timer is pending, so each elapse step also starts the next one. The mode read from the
 * row is kept in m_Moshi until the mode follow-up uses it.
 */
#include "scheduledactions.h"

#include "rowtext.h"

namespace tarvelo {

namespace {

constexpr int FirstTrackMode = 1;
constexpr int LastTrackMode = 8;
constexpr int CruiseMode = 9;

} // namespace

FrameBuilder ModeFollowUp(int mode) {
    if (mode >= FirstTrackMode && mode <= LastTrackMode) {
        // Tracks count from 0: mode 3 calls track 2.
        const auto track = quint8(mode - FirstTrackMode);
        return [track](quint8 address) { return CallTrackFrame(address, track); };
    }
    if (mode == CruiseMode)
        return CruiseStartFrame;
    return {};
}

ScheduledActions::ScheduledActions(QTimer &modeFollowUp, QTimer &stopFollowUp, Send send)
    : m_modeFollowUp(modeFollowUp)
    , m_stopFollowUp(stopFollowUp)
    , m_send(std::move(send)) {}

void ScheduledActions::carryOut(const ScheduleAction &action, const QString &rowText,
                                FrameOrigin origin) {
    m_Moshi = LookupRowMode(rowText);
    if (action.kind == ScheduleAction::On)
        ScheduleOnAction(origin);
    else
        ScheduleOffAction(origin);
}

void ScheduledActions::carryOut(const DueAction &due) {
    // An action on time with an empty list does not wait for pending timers, so its row's mode can
    // replace the one a pending follow-up will send.
    if (!due.late && m_waiting.isEmpty()) {
        carryOut(due.action, due.rowText);
        return;
    }
    m_waiting.append(due);
    carryOutNextWaiting();
}

void ScheduledActions::carryOutNextWaiting() {
    if (m_waiting.isEmpty() || m_modeFollowUp.isActive() || m_stopFollowUp.isActive())
        return;
    const DueAction due = m_waiting.takeFirst();
    if (due.late && m_lateNotice)
        m_lateNotice(due);
    // An action that was on time but had to queue keeps the Schedule origin; only `late` decides.
    carryOut(due.action, due.rowText, due.late ? FrameOrigin::LateSchedule : FrameOrigin::Schedule);
}

void ScheduledActions::ScheduleOnAction(FrameOrigin origin) {
    sendRepeatedly(ScheduleOnFrame, m_modeFollowUp, origin, m_modeFollowUpOrigin);
}

void ScheduledActions::ScheduleOffAction(FrameOrigin origin) {
    sendRepeatedly(ScheduleOffFrame, m_stopFollowUp, origin, m_stopFollowUpOrigin);
}

void ScheduledActions::sendRepeatedly(Frame (*build)(quint8), QTimer &followUp, FrameOrigin origin,
                                      FrameOrigin &followUpOrigin) {
    for (int i = 0; i < Repeats; ++i)
        m_send(build, origin);
    // QTimer::start would restart a pending follow-up's second; it must
    // still come once, at its first time.
    if (!followUp.isActive()) {
        // The origin is stored only when the timer starts, so a later action cannot relabel a
        // follow-up already pending.
        followUp.start();
        followUpOrigin = origin;
    }
}

void ScheduledActions::SendModeFollowUp(int mode) {
    // No motion for this mode: the address is not even read.
    if (const FrameBuilder build = ModeFollowUp(mode))
        m_send(build, m_modeFollowUpOrigin);
}

void ScheduledActions::SendStopFollowUp() {
    m_send(StopFrame, m_stopFollowUpOrigin);
}

// The order matters: the mode is sent before the next waiting action overwrites m_Moshi, and the
// timer is stopped first because carryOutNextWaiting returns while it is active.
void ScheduledActions::modeFollowUpElapsed() {
    SendModeFollowUp(m_Moshi);
    m_modeFollowUp.stop();
    carryOutNextWaiting();
}

// As with the mode follow-up, the timer must be stopped before the list can advance.
void ScheduledActions::stopFollowUpElapsed() {
    SendStopFollowUp();
    m_stopFollowUp.stop();
    carryOutNextWaiting();
}

} // namespace tarvelo
