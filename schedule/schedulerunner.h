#pragma once

#include "schedule/scheduledactions.h"
#include "schedule/scheduler.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

namespace tarvelo {

// Carries out the schedule over the link. Each clock tick's due actions go
// out with their follow-ups; what falls due while no link is up is held and
// goes out late once one is; what went out shortly before the link was
// found lost goes out again. It owns the scheduler (what falls due), the
// timed actions (how an action goes out) and their two follow-up timers,
// CommandApply_3定时1000 and CommandApply_5定时1000.
//
// It learns when each action really went out, and is the one place that
// does: actionWentOut.
class ScheduleRunner : public QObject, private ScheduledActions::Listener {
    Q_OBJECT
public:
    // The link as the runner asks after it: whether frames handed over now
    // would go out. Its news reaches linkWentDown, linkCameUp and
    // linkFoundLost.
    using LinkCarriesFrames = std::function<bool()>;
    // The transmit path, with the device address read as each frame goes.
    using Send = ScheduledActions::Send;
    // The time the clock shows.
    using Now = std::function<QDateTime()>;

    ScheduleRunner(ScheduleModel &schedule, LinkCarriesFrames link, Send send, Now now,
                   QObject *parent = nullptr);

    // The program starts at `now` with what the last run left: with
    // `oweWhatFellDue`, what fell due since goes out late once a link is up
    // (Scheduler::resume).
    void resume(const QList<RowMemory> &memory, const QDateTime &now, bool oweWhatFellDue);
    // What this run leaves for the next start; what waits to go out counts
    // as owed.
    QList<RowMemory> memory() const;

    // One clock tick at `now`, the time it shows.
    void SchedulerTick(const QDateTime &now);

    // No link is up any more: what waits to go out is held again.
    void linkWentDown();
    // A link is up: what is held goes out, late. Called once the link's own
    // news is out (its frames go after the link's restored stop).
    void linkCameUp();
    // The link was lost by itself: what went out within the dead-peer time
    // before may never have reached the head and is held again.
    void linkFoundLost();

    // The follow-up timers' timeouts; callable, so that a test can step
    // the second.
    void modeFollowUpElapsed();
    void stopFollowUpElapsed();

    // The mode code of the row that fired last.
    int Moshi() const { return m_actions.Moshi(); }
    const Scheduler &scheduler() const { return m_scheduler; }

signals:
    // Just before an action's first frame (`due.late`: after its second).
    void actionGoingOut(const tarvelo::DueAction &due);
    // The action's frames were taken by a live link, at `at`.
    void actionWentOut(const tarvelo::DueAction &due, const QDateTime &at);

private:
    bool linkCarriesFrames() const override;
    void goingOut(const DueAction &due) override;
    void wentOut(const DueAction &due) override;
    void handedBack(const DueAction &due) override;

    void carryOut(const QList<DueAction> &actions);

    LinkCarriesFrames m_link;
    Now m_now;
    Scheduler m_scheduler;
    QTimer m_modeFollowUp;
    QTimer m_stopFollowUp;
    ScheduledActions m_actions;
};

} // namespace tarvelo
