#pragma once

#include "armedtimes.h"

#include <QList>
#include <QString>

#include <functional>

namespace tarvelo {

struct ScheduleAction {
    enum Kind { On, Off };
    int row;
    Kind kind;
    bool operator==(const ScheduleAction &) const = default;
};

// One scan of the schedule against the clock text: for each ticked row in
// order, its on time and then its off time when they equal the clock text
// exactly. Each matched armed time becomes "0" (spent), so it fires once.
// `ticked(row)` tells whether a row may fire.
QList<ScheduleAction> SchedulerTick(const QString &clockText, ArmedTimes &armed,
                                    const std::function<bool(int)> &ticked);

} // namespace tarvelo
