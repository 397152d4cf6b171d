#include "scheduler.h"

namespace tarvelo {

namespace {

// The spent mark; like an empty text it never equals a clock text.
const QString SpentTime = QStringLiteral("0");

bool IsDue(const QString &armedTime, const QString &clockText) {
    return !armedTime.isEmpty() && armedTime != SpentTime && armedTime == clockText;
}

// Fires one armed time if it is due: records the action and spends the time.
void FireIfDue(QString &armedTime, const QString &clockText, ScheduleAction action,
               QList<ScheduleAction> &actions) {
    if (!IsDue(armedTime, clockText))
        return;
    actions.append(action);
    armedTime = SpentTime;
}

} // namespace

QList<ScheduleAction> SchedulerTick(const QString &clockText, ArmedTimes &armed,
                                    const std::function<bool(int)> &ticked) {
    QList<ScheduleAction> actions;
    for (int row = 0; row < ScheduleRowCount; ++row) {
        if (!ticked(row))
            continue;
        FireIfDue(armed.kai[row], clockText, {row, ScheduleAction::On}, actions);
        FireIfDue(armed.guan[row], clockText, {row, ScheduleAction::Off}, actions);
    }
    return actions;
}

} // namespace tarvelo
