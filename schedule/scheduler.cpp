#include "schedule/scheduler.h"

#include <algorithm>

namespace tarvelo {

namespace {

constexpr qint64 NoSecond = Scheduler::NoSecond;

// The clock's second as it shows it, free of time zones and daylight
// saving: the date and time of day on the clock face, nothing more.
qint64 ClockSeconds(const QDateTime &time) {
    return time.date().toJulianDay() * SecondsPerDay + time.time().msecsSinceStartOfDay() / 1000;
}

QDateTime ClockFace(qint64 seconds) {
    return QDateTime(QDate::fromJulianDay(seconds / SecondsPerDay),
                     QTime::fromMSecsSinceStartOfDay(int(seconds % SecondsPerDay) * 1000), Qt::UTC);
}

// The last second up to `upTo` at which the clock shows the time of day;
// nothing for no time.
qint64 LastShown(int secondOfDay, qint64 upTo) {
    if (secondOfDay == NoTime)
        return NoSecond;
    const qint64 shown = upTo - upTo % SecondsPerDay + secondOfDay;
    return shown > upTo ? shown - SecondsPerDay : shown;
}

// The second in (`after`, `upTo`] at which the time is due: shown then,
// and not spent (it fired at that second, within the day before).
qint64 DueSecond(int secondOfDay, qint64 spent, qint64 after, qint64 upTo) {
    const qint64 shown = LastShown(secondOfDay, upTo);
    if (shown == NoSecond || shown <= after)
        return NoSecond;
    if (spent != NoSecond && shown <= spent && shown > spent - SecondsPerDay)
        return NoSecond;
    return shown;
}

bool DueEarlier(const DueAction &a, const DueAction &b) {
    return a.due < b.due;
}

} // namespace

QString DueActionContent(const DueAction &due, const QDateTime &now) {
    const QString format = due.due.date() == now.date() ? QStringLiteral("HH:mm:ss")
                                                        : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return QStringLiteral("%1 %2：%3")
        .arg(due.action.row, 2, 10, QLatin1Char('0'))
        .arg(due.action.kind == ScheduleAction::On ? QStringLiteral("开") : QStringLiteral("关"),
             due.due.toString(format));
}

Scheduler::Scheduler(ScheduleModel &schedule)
    : m_schedule(schedule) {}

void Scheduler::resume(const QList<RowMemory> &memory, const QDateTime &now, bool oweWhatFellDue) {
    // The seconds up to the start are the past runs'; the first tick counts
    // from the start on.
    const qint64 last = ClockSeconds(now) - 1;
    m_lastSecond = last;
    for (int row = 0; row < ScheduleRowCount; ++row) {
        const auto remembered = std::find_if(memory.begin(), memory.end(),
                                             [row](const RowMemory &m) { return m.row == row; });
        resumeRow(row, remembered == memory.end() ? nullptr : &*remembered, last, oweWhatFellDue);
    }
}

// What went out in the last run stays spent for the day after it, should
// the clock be set back; what it owes is held and spent with it.
void Scheduler::resumeRow(int row, const RowMemory *memory, qint64 last, bool owe) {
    const ScheduleRow &r = m_schedule.scheduleRow(row);
    RowState &state = m_rows[row];
    state = RowState{r.armings, NoSecond, NoSecond, last, NoSecond};
    if (!memory || !memory->doneThrough.isValid() || !m_schedule.isArmed(row) ||
        memory->onSecond != r.onSecond || memory->offSecond != r.offSecond)
        return;
    const qint64 done = ClockSeconds(memory->doneThrough);
    state.onSpent = LastShown(r.onSecond, done);
    state.offSpent = LastShown(r.offSecond, done);
    if (done >= last) {
        // The clock was set back since: nothing is owed.
        state.doneThrough = done;
        return;
    }
    if (!owe)
        return;
    // Still owed should this run end unseen before it goes out.
    state.doneThrough = done;
    const qint64 after = std::max(done, last - ResumeSeconds);
    const qint64 on = DueSecond(r.onSecond, NoSecond, after, last);
    const qint64 off = DueSecond(r.offSecond, NoSecond, after, last);
    const qint64 latest = std::max(on, off);
    if (latest == NoSecond)
        return;
    if (on != NoSecond)
        state.onSpent = on;
    if (off != NoSecond)
        state.offSpent = off;
    if (on == latest)
        hold({{row, ScheduleAction::On}, ClockFace(on), r.text, true});
    if (off == latest)
        hold({{row, ScheduleAction::Off}, ClockFace(off), r.text, true});
}

void Scheduler::noteArmings(const QDateTime &now) {
    // The second on show when it was armed still counts, should its tick
    // be yet to come.
    const qint64 armedAfter = std::max(m_lastSecond, ClockSeconds(now) - 1);
    for (int row = 0; row < ScheduleRowCount; ++row) {
        const ScheduleRow &r = m_schedule.scheduleRow(row);
        RowState &state = m_rows[row];
        if (state.armings != r.armings)
            state = RowState{r.armings, NoSecond, NoSecond, armedAfter, armedAfter};
    }
}

QList<RowMemory> Scheduler::memory(const QList<DueAction> &notYetOut) const {
    QList<RowMemory> memory;
    for (int row = 0; row < ScheduleRowCount; ++row) {
        if (!m_schedule.isArmed(row))
            continue;
        const ScheduleRow &r = m_schedule.scheduleRow(row);
        const RowState &state = m_rows[row];
        // Armed since the last tick: nothing before it is owed.
        qint64 done = state.armings == r.armings ? state.doneThrough : m_lastSecond;
        if (done == NoSecond)
            continue;
        for (const QList<DueAction> *owed : {&m_held, &notYetOut}) {
            for (const DueAction &action : *owed) {
                if (action.action.row == row)
                    done = std::min(done, ClockSeconds(action.due) - 1);
            }
        }
        memory.append({row, r.onSecond, r.offSecond, ClockFace(done)});
    }
    return memory;
}

QList<DueAction> Scheduler::SchedulerTick(const QDateTime &now, bool linkUp) {
    const qint64 second = ClockSeconds(now);
    // The seconds since the tick before count; the first time, and when
    // the clock was set back, only the second it shows.
    const bool forward = m_lastSecond != NoSecond && m_lastSecond < second;
    const qint64 after = forward ? m_lastSecond : second - 1;
    if (m_lastSecond != NoSecond && second < m_lastSecond) {
        // What went out did so a moment ago, whatever the clock says now.
        for (Written &written : m_written)
            written.at = second;
    }
    m_lastSecond = second;
    if (!m_written.isEmpty()) {
        m_written.removeIf(
            [&](const Written &written) { return written.at < second - DeadPeerSeconds; });
    }

    QList<DueAction> due = collectDue(after, second);
    if (!linkUp) {
        for (const DueAction &action : std::as_const(due))
            hold(action);
        return {};
    }
    if (m_held.isEmpty())
        return due;
    QList<DueAction> out = takeHeld();
    out += due;
    return out;
}

QList<DueAction> Scheduler::linkUp() {
    return takeHeld();
}

void Scheduler::wentOut(const DueAction &action, const QDateTime &at) {
    m_written.append({action, ClockSeconds(at)});
    RowState &state = m_rows[action.action.row];
    state.doneThrough = std::max(state.doneThrough, ClockSeconds(action.due));
}

void Scheduler::linkFoundDead(const QDateTime &lostAt) {
    const qint64 lost = ClockSeconds(lostAt);
    QList<Written> kept;
    for (const Written &written : std::as_const(m_written)) {
        if (written.at >= lost - DeadPeerSeconds && written.at <= lost)
            hold(written.action);
        else
            kept.append(written);
    }
    m_written = kept;
}

void Scheduler::holdAgain(const QList<DueAction> &actions) {
    for (const DueAction &action : actions)
        hold(action);
}

// Spends every armed time that is due and returns, per ticked row, the
// later of the two (both when they were due at the same second, on first),
// in the order they were due and, within a second, in row order. A row
// armed since it was last seen starts afresh: from when it was armed (noted
// by noteArmings), else from the tick before.
QList<DueAction> Scheduler::collectDue(qint64 after, qint64 second) {
    QList<DueAction> due;
    for (int row = 0; row < ScheduleRowCount; ++row) {
        const ScheduleRow &r = m_schedule.scheduleRow(row);
        if (!r.ticked)
            continue;
        RowState &state = m_rows[row];
        if (state.armings != r.armings)
            state = RowState{r.armings, NoSecond, NoSecond, after, NoSecond};
        // Unless the clock was set back since it was armed.
        const qint64 armed = std::exchange(state.armedAfter, NoSecond);
        const qint64 rowAfter = armed < second ? std::max(after, armed) : after;
        const qint64 on = DueSecond(r.onSecond, state.onSpent, rowAfter, second);
        const qint64 off = DueSecond(r.offSecond, state.offSpent, rowAfter, second);
        if (on == NoSecond && off == NoSecond)
            continue;
        const qint64 latest = std::max(on, off);
        if (on != NoSecond)
            state.onSpent = on;
        if (off != NoSecond)
            state.offSpent = off;
        if (on == latest)
            due.append({{row, ScheduleAction::On}, ClockFace(on), r.text, on < second});
        if (off == latest)
            due.append({{row, ScheduleAction::Off}, ClockFace(off), r.text, off < second});
    }
    if (due.size() > 1)
        std::stable_sort(due.begin(), due.end(), DueEarlier);
    return due;
}

// Keeps the action unless its row holds a later one; an earlier one of the
// row gives way to it.
void Scheduler::hold(DueAction action) {
    action.late = true;
    const int row = action.action.row;
    for (const DueAction &held : std::as_const(m_held)) {
        if (held.action.row != row)
            continue;
        if (held.due > action.due || (held.due == action.due && held.action == action.action))
            return;
    }
    m_held.removeIf(
        [&](const DueAction &held) { return held.action.row == row && held.due < action.due; });
    m_held.append(action);
}

QList<DueAction> Scheduler::takeHeld() {
    QList<DueAction> out = std::exchange(m_held, {});
    std::stable_sort(out.begin(), out.end(), [](const DueAction &a, const DueAction &b) {
        if (a.due != b.due)
            return a.due < b.due;
        if (a.action.row != b.action.row)
            return a.action.row < b.action.row;
        return a.action.kind < b.action.kind;
    });
    return out;
}

} // namespace tarvelo
