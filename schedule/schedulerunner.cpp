/*
 * Passes due actions from the scheduler to the timed actions and feeds their outcome back. A tick
 * or a link coming up yields a list, carried out in order; the listener overrides then report what
 * went out or came back, which the scheduler marks done or holds again. Link losses also return
 * actions to the scheduler.
 */
#include "schedule/schedulerunner.h"

namespace tarvelo {

namespace {

constexpr int FollowUpMs = 1000;

void SetUpFollowUp(QTimer &timer, const char *name) {
    timer.setObjectName(QString::fromUtf8(name));
    timer.setInterval(FollowUpMs);
    // The follow-up comes one second later, not within a coarse timer's slack.
    timer.setTimerType(Qt::PreciseTimer);
}

} // namespace

// The timers are declared before m_actions, which takes references to them, so they are built
// first and destroyed last.
ScheduleRunner::ScheduleRunner(ScheduleModel &schedule, LinkCarriesFrames link, Send send, Now now,
                               QObject *parent)
    : QObject(parent)
    , m_link(std::move(link))
    , m_now(std::move(now))
    , m_scheduler(schedule)
    , m_modeFollowUp(this)
    , m_stopFollowUp(this)
    , m_actions(m_modeFollowUp, m_stopFollowUp, std::move(send), this) {
    SetUpFollowUp(m_modeFollowUp, "CommandApply_3定时1000");
    SetUpFollowUp(m_stopFollowUp, "CommandApply_5定时1000");
    // A row armed (edited, ticked) starts afresh when it was armed.
    connect(&schedule, &QAbstractItemModel::dataChanged, this,
            [this] { m_scheduler.noteArmings(m_now()); });
    connect(&m_modeFollowUp, &QTimer::timeout, this, &ScheduleRunner::modeFollowUpElapsed);
    connect(&m_stopFollowUp, &QTimer::timeout, this, &ScheduleRunner::stopFollowUpElapsed);
}

void ScheduleRunner::resume(const QList<RowMemory> &memory, const QDateTime &now,
                            bool oweWhatFellDue) {
    m_scheduler.resume(memory, now, oweWhatFellDue);
}

QList<RowMemory> ScheduleRunner::memory() const {
    return m_scheduler.memory(m_actions.waiting());
}

void ScheduleRunner::SchedulerTick(const QDateTime &now) {
    carryOut(m_scheduler.SchedulerTick(now, m_link()));
}

void ScheduleRunner::linkWentDown() {
    m_scheduler.holdAgain(m_actions.takeWaiting());
}

// Taking the held actions empties the scheduler's list, so the link is asked first; without one
// they stay held.
void ScheduleRunner::linkCameUp() {
    if (m_link())
        carryOut(m_scheduler.linkUp());
}

// With the 30 second window, a loss at 18:30:40 holds again what went out from 18:30:10 on.
void ScheduleRunner::linkFoundLost() {
    m_scheduler.linkFoundDead(m_now());
}

void ScheduleRunner::modeFollowUpElapsed() {
    m_actions.modeFollowUpElapsed();
}

void ScheduleRunner::stopFollowUpElapsed() {
    m_actions.stopFollowUpElapsed();
}

void ScheduleRunner::carryOut(const QList<DueAction> &actions) {
    for (const DueAction &due : actions)
        m_actions.carryOut(due);
}

bool ScheduleRunner::linkCarriesFrames() const {
    return m_link();
}

void ScheduleRunner::goingOut(const DueAction &due) {
    emit actionGoingOut(due);
}

// One clock reading serves both, and the scheduler is told first, so a slot calling memory() finds
// the action done.
void ScheduleRunner::wentOut(const DueAction &due) {
    const QDateTime at = m_now();
    m_scheduler.wentOut(due, at);
    emit actionWentOut(due, at);
}

void ScheduleRunner::handedBack(const DueAction &due) {
    m_scheduler.holdAgain({due});
}

} // namespace tarvelo
