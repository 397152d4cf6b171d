#include "scheduler.h"

namespace tarvelo {

namespace {

bool IsDue(const QString &armedTime, const QString &clockText) {
    return !armedTime.isEmpty() && armedTime != ScheduleModel::SpentTime && armedTime == clockText;
}

// Fires one armed time if it is due: records the action and spends the time.
void FireIfDue(ScheduleModel &schedule, const QString &clockText, ScheduleAction action,
               QList<ScheduleAction> &actions) {
    if (!IsDue(schedule.armedTime(action), clockText))
        return;
    actions.append(action);
    schedule.spend(action);
}

} // namespace

QList<ScheduleAction> SchedulerTick(const QString &clockText, ScheduleModel &schedule) {
    QList<ScheduleAction> actions;
    for (int row = 0; row < ScheduleRowCount; ++row) {
        if (!schedule.isTicked(row))
            continue;
        FireIfDue(schedule, clockText, {row, ScheduleAction::On}, actions);
        FireIfDue(schedule, clockText, {row, ScheduleAction::Off}, actions);
    }
    return actions;
}

} // namespace tarvelo
