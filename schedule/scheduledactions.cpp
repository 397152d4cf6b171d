/*
 * Carries out schedule actions: repeated frames first, then a follow-up when a timer elapses. Both
 * carryOut overloads end in carry, but only the DueAction one queues and reports to the listener.
 * The queue moves when an action joins it and after each elapse step, so the timers' timeouts must
 * reach those steps. m_Moshi carries the mode from the action to its follow-up.
 */
#include "schedule/scheduledactions.h"

#include "schedule/rowtext.h"

namespace tarvelo {

namespace {

constexpr int FirstTrackMode = 1;
constexpr int LastTrackMode = 8;
constexpr int CruiseMode = 9;

} // namespace

FrameBuilder ModeFollowUp(int mode) {
    if (mode >= FirstTrackMode && mode <= LastTrackMode) {
        // Mode 1 calls track 0, mode 8 calls track 7.
        const auto track = quint8(mode - FirstTrackMode);
        return [track](quint8 address) { return CallTrackFrame(address, track); };
    }
    if (mode == CruiseMode)
        return CruiseStartFrame;
    return {};
}

ScheduledActions::ScheduledActions(QTimer &modeFollowUp, QTimer &stopFollowUp, Send send,
                                   Listener *listener)
    : m_modeFollowUp(modeFollowUp)
    , m_stopFollowUp(stopFollowUp)
    , m_send(std::move(send))
    , m_listener(listener) {}

void ScheduledActions::carryOut(const ScheduleAction &action, const QString &rowText,
                                FrameOrigin origin) {
    carry(action, rowText, origin);
}

ScheduledActions::Fate ScheduledActions::carry(const ScheduleAction &action, const QString &rowText,
                                               FrameOrigin origin) {
    const int modeBefore = m_Moshi;
    // Off actions set the mode too, so one that fires while the mode follow-up is pending changes
    // what it sends.
    m_Moshi = LookupRowMode(rowText);
    const Fate fate =
        action.kind == ScheduleAction::On
            ? sendRepeatedly(ScheduleOnFrame, m_modeFollowUp, origin, m_modeFollowUpOrigin)
            : sendRepeatedly(ScheduleOffFrame, m_stopFollowUp, origin, m_stopFollowUpOrigin);
    // An action that will go out again later changes nothing now: a
    // pending follow-up keeps the mode it had.
    if (fate == Fate::NoLink)
        m_Moshi = modeBefore;
    return fate;
}

void ScheduledActions::carryOut(const DueAction &due) {
    // An on-time action with none waiting does not look at the timers: it goes out even while a
    // follow-up is pending.
    if (!due.late && m_waiting.isEmpty()) {
        goOut(due);
        return;
    }
    m_waiting.append(due);
    carryOutNextWaiting();
}

void ScheduledActions::carryOutNextWaiting() {
    // One action per call, and only with both timers idle; the timer it starts brings the next one
    // through an elapse step.
    if (m_waiting.isEmpty() || m_modeFollowUp.isActive() || m_stopFollowUp.isActive())
        return;
    goOut(m_waiting.takeFirst());
}

void ScheduledActions::goOut(const DueAction &due) {
    if (m_listener && !m_listener->linkCarriesFrames()) {
        handBack(due);
        return;
    }
    if (m_listener)
        m_listener->goingOut(due);
    const Fate fate = carry(due.action, due.rowText,
                            due.late ? FrameOrigin::LateSchedule : FrameOrigin::Schedule);
    if (!m_listener)
        return;
    // NotBuilt reaches neither call: the action is spent.
    if (fate == Fate::WentOut)
        m_listener->wentOut(due);
    else if (fate == Fate::NoLink)
        handBack(due);
}

// Those waiting behind it cannot go out now either.
void ScheduledActions::handBack(const DueAction &due) {
    m_listener->handedBack(due);
    // takeWaiting empties m_waiting before the loop, so the list walked here is no longer the
    // member.
    for (const DueAction &waiting : takeWaiting())
        m_listener->handedBack(waiting);
}

ScheduledActions::Fate ScheduledActions::sendRepeatedly(Frame (*build)(quint8), QTimer &followUp,
                                                        FrameOrigin origin,
                                                        FrameOrigin &followUpOrigin) {
    bool sent = false;
    bool missed = false;
    for (int i = 0; i < Repeats; ++i) {
        if (const std::optional<SendOutcome> outcome = m_send(build, origin))
            (*outcome == SendOutcome::Sent ? sent : missed) = true;
    }
    // One miss is enough: Sent, LinkFailed, Sent counts as NoLink, and no follow-up starts.
    if (missed)
        return Fate::NoLink;
    // QTimer::start would restart a pending follow-up's second; it must
    // still come once, at its first time.
    if (!followUp.isActive()) {
        followUp.start();
        followUpOrigin = origin;
    }
    // NotBuilt has started the timer as well, which keeps the queue moving.
    return sent ? Fate::WentOut : Fate::NotBuilt;
}

void ScheduledActions::SendModeFollowUp(int mode) {
    // No motion for this mode: the address is not even read.
    if (const FrameBuilder build = ModeFollowUp(mode))
        m_send(build, m_modeFollowUpOrigin);
}

void ScheduledActions::SendStopFollowUp() {
    m_send(StopFrame, m_stopFollowUpOrigin);
}

void ScheduledActions::modeFollowUpElapsed() {
    // Sent before the queue moves, since the next action overwrites m_Moshi; the timer stops
    // before that too, since an active one would hold the next action back.
    SendModeFollowUp(m_Moshi);
    m_modeFollowUp.stop();
    carryOutNextWaiting();
}

void ScheduledActions::stopFollowUpElapsed() {
    SendStopFollowUp();
    m_stopFollowUp.stop();
    carryOutNextWaiting();
}

} // namespace tarvelo
