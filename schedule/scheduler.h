#pragma once

#include "schedulemodel.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tarvelo {

// An armed time that fell due, as it goes out: when it was due, the row's
// text at that moment (which holds the mode), and whether it goes out
// after its second.
struct DueAction {
    ScheduleAction action;
    QDateTime due; // the second it was due, as the clock showed it
    QString rowText;
    bool late = false;
    bool operator==(const DueAction &) const = default;
};

// An action by its row and the time it was due, as the row shows them
// ("05 开：18:30:00"), with the date when it was due on another day than
// `now`. With LateActionLabel it is the first line of a late action in the
// log panel, in the panel's entry form; the journal names every action so.
inline const QString LateActionLabel = QStringLiteral("-->定时补发：");
QString DueActionContent(const DueAction &due, const QDateTime &now);

// The scheduler: which armed times are due at each clock tick, and what
// becomes of an action the link could not carry.
//
// An armed time fires when the clock shows its second (hh:mm:ss exactly)
// or passes over it: each tick counts the seconds since the tick before,
// so a stalled event loop, a resumed machine or a clock set forward fire
// what they skipped. A clock set back counts only the second it shows. Of
// a row's two times only the later one fires when both were passed over
// (the other is spent with it); each fires once and is spent.
//
// Actions due while no link is up are held, the latest per row, and go out
// late, in the order they were due, as soon as a link is up. An action is
// also held again when the link is found lost within the dead-peer time
// after it went out (wentOut, told by whoever carried it out, at the
// moment its frames left): it may never have reached the head, and the
// lamp, track and cruise commands may be repeated safely.
class Scheduler {
public:
    // How long a dead link may still seem to take frames.
    static constexpr qint64 DeadPeerSeconds = 30;

    explicit Scheduler(ScheduleModel &schedule);

    // One clock tick at `now`, the time the clock shows: the actions to
    // carry out now, in the order they were due (held ones first).
    QList<DueAction> SchedulerTick(const QDateTime &now, bool linkUp);
    // A link is up: the held actions, late, in the order they were due.
    QList<DueAction> linkUp();
    // The action's frames went out at `at`, the time the clock showed.
    void wentOut(const DueAction &action, const QDateTime &at);
    // The link was found lost (or dead) at `lostAt`: what went out within
    // the dead-peer time before is held again.
    void linkFoundDead(const QDateTime &lostAt);
    // Actions handed out that never went out (the link went down while they
    // waited): held again, unless their row holds a later one.
    void holdAgain(const QList<DueAction> &actions);

    const QList<DueAction> &held() const { return m_held; }

private:
    struct Written {
        DueAction action;
        QDateTime at;
    };

    QList<DueAction> collectDue(const QDateTime &after, const QDateTime &second);
    void hold(DueAction action);
    QList<DueAction> takeHeld();

    ScheduleModel &m_schedule;
    QDateTime m_lastSecond; // of the tick before; invalid before the first
    QList<DueAction> m_held;
    QList<Written> m_written; // went out within the dead-peer time
};

} // namespace tarvelo
