#include "scheduler.h"

#include "timecheck.h"

#include <algorithm>
#include <optional>

namespace tarvelo {

namespace {

// The clock's second as it shows it, free of time zones and daylight
// saving: the date and time of day on the clock face, nothing more.
QDateTime ClockSecond(const QDateTime &time) {
    const QTime t = time.time();
    return QDateTime(time.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

// The last second after `after` and up to `upTo` at which the clock shows
// the armed time; nothing when it shows it at none, or when the text is
// empty, spent or no time the clock can show.
std::optional<QDateTime> LastShown(const QString &armedTime, const QDateTime &after,
                                   const QDateTime &upTo) {
    const std::optional<QTime> time = FiringTime(armedTime);
    if (!time)
        return std::nullopt;
    QDateTime shown(upTo.date(), *time, Qt::UTC);
    if (shown > upTo)
        shown = shown.addDays(-1);
    if (shown <= after)
        return std::nullopt;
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

QList<DueAction> Scheduler::SchedulerTick(const QDateTime &now, bool linkUp) {
    const QDateTime second = ClockSecond(now);
    // The seconds since the tick before count; the first time, and when
    // the clock was set back, only the second it shows.
    const bool forward = m_lastSecond.isValid() && m_lastSecond < second;
    const QDateTime after = forward ? m_lastSecond : second.addSecs(-1);
    if (m_lastSecond.isValid() && second < m_lastSecond) {
        // What went out did so a moment ago, whatever the clock says now.
        for (Written &written : m_written)
            written.at = second;
    }
    m_lastSecond = second;
    m_written.removeIf(
        [&](const Written &written) { return written.at < second.addSecs(-DeadPeerSeconds); });

    QList<DueAction> due = collectDue(after, second);
    if (!linkUp) {
        for (const DueAction &action : std::as_const(due))
            hold(action);
        return {};
    }
    QList<DueAction> out = takeHeld();
    out += due;
    return out;
}

QList<DueAction> Scheduler::linkUp() {
    return takeHeld();
}

void Scheduler::wentOut(const DueAction &action, const QDateTime &at) {
    m_written.append({action, ClockSecond(at)});
}

void Scheduler::linkFoundDead(const QDateTime &lostAt) {
    const QDateTime lost = ClockSecond(lostAt);
    QList<Written> kept;
    for (const Written &written : std::as_const(m_written)) {
        if (written.at >= lost.addSecs(-DeadPeerSeconds) && written.at <= lost)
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
// in the order they were due and, within a second, in row order.
QList<DueAction> Scheduler::collectDue(const QDateTime &after, const QDateTime &second) {
    QList<DueAction> due;
    for (int row = 0; row < ScheduleRowCount; ++row) {
        if (!m_schedule.isTicked(row))
            continue;
        const std::optional<QDateTime> on = LastShown(m_schedule.armedOn(row), after, second);
        const std::optional<QDateTime> off = LastShown(m_schedule.armedOff(row), after, second);
        if (!on && !off)
            continue;
        const QDateTime latest = !off || (on && *on > *off) ? *on : *off;
        const QString text = m_schedule.rowText(row);
        const std::pair<ScheduleAction::Kind, std::optional<QDateTime>> times[] = {
            {ScheduleAction::On, on}, {ScheduleAction::Off, off}};
        for (const auto &[kind, at] : times) {
            if (!at)
                continue;
            m_schedule.spend({row, kind});
            if (*at == latest)
                due.append({{row, kind}, *at, text, *at < second});
        }
    }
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
