#pragma once

#include "schedule/schedulemodel.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <limits>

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

// What a run leaves of a ticked row for the next start: the times it was
// armed with, and the second through which nothing of it is owed (it was
// armed after it, or its action due then went out). A time of the row due
// after it and not carried out is owed.
struct RowMemory {
    int row = 0;
    int onSecond = NoTime;
    int offSecond = NoTime;
    QDateTime doneThrough; // as the clock showed it
    bool operator==(const RowMemory &) const = default;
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
// An armed time of a ticked row fires every day, when the clock shows its
// second (hh:mm:ss exactly) or passes over it: each tick counts the seconds
// since the tick before, so a stalled event loop, a resumed machine or a
// clock set forward fire what they skipped. A clock set back counts only
// the second it shows, and a time that fired is spent for the day after:
// the clock showing it again within that day fires nothing. Of a row's two
// times only the later one fires when both were passed over (the other is
// spent with it). Arming a row (an edit, a tick) makes its times fire the
// next time the clock shows them.
//
// Actions due while no link is up are held, the latest per row, and go out
// late, in the order they were due, as soon as a link is up. An action is
// also held again when the link is found lost within the dead-peer time
// after it went out (wentOut, told by whoever carried it out, at the
// moment its frames left): it may never have reached the head, and the
// lamp, track and cruise commands may be repeated safely.
//
// What a run leaves for the next (memory) needs no record of the time:
// only what went out and when each row was armed, so nothing need be
// written while nothing happens.
class Scheduler {
public:
    // How long a dead link may still seem to take frames.
    static constexpr qint64 DeadPeerSeconds = 30;
    // How far back a start carries out what fell due while no run was.
    static constexpr qint64 ResumeSeconds = SecondsPerDay;

    explicit Scheduler(ScheduleModel &schedule);

    // The program starts at `now` with its rows loaded. What fell due before
    // belongs to the runs before. With `oweWhatFellDue` (the last run ended
    // without the operator's choice), for each ticked row whose times are
    // those its memory holds, the latest of its times that fell due after
    // it was done, at most a day back, is held to go out late once a link
    // is up. Either way, a clock set back since fires nothing again that
    // went out in the day before.
    void resume(const QList<RowMemory> &memory, const QDateTime &now, bool oweWhatFellDue);
    // Rows armed since they were last seen (an edit, a tick, a new text)
    // start afresh at `now`, the time the clock shows: nothing of them is
    // owed before it. Unnoted, a row starts afresh from the tick before.
    void noteArmings(const QDateTime &now);
    // The memory of this run for the next start: every armed row. Actions
    // handed out that have not gone out yet (`notYetOut`) count as owed, as
    // do those held.
    QList<RowMemory> memory(const QList<DueAction> &notYetOut = {}) const;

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

    // The scheduler counts seconds as the clock face does: the day's Julian
    // number times a day's seconds, plus the second of that day. None yet:
    static constexpr qint64 NoSecond = std::numeric_limits<qint64>::min();

private:
    // What the scheduler keeps of a row between ticks.
    struct RowState {
        quint32 armings = 0; // the row's armings when last seen
        qint64 onSpent = NoSecond;
        qint64 offSpent = NoSecond;
        qint64 doneThrough = NoSecond;
        // Armed after this second (noteArmings), until its next tick.
        qint64 armedAfter = NoSecond;
    };
    struct Written {
        DueAction action;
        qint64 at;
    };

    QList<DueAction> collectDue(qint64 after, qint64 second);
    void resumeRow(int row, const RowMemory *memory, qint64 last, bool owe);
    void hold(DueAction action);
    QList<DueAction> takeHeld();

    ScheduleModel &m_schedule;
    std::array<RowState, ScheduleRowCount> m_rows{};
    qint64 m_lastSecond = NoSecond; // of the tick before; none before the first
    QList<DueAction> m_held;
    QList<Written> m_written; // went out within the dead-peer time
};

} // namespace tarvelo
