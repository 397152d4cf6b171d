#pragma once

#include "schedulemodel.h"

#include <QList>
#include <QString>

namespace tarvelo {

// One scan of the schedule against the clock text: for each ticked row in
// order, its on time and then its off time when they equal the clock text
// exactly. Each matched armed time is spent, so it fires once.
QList<ScheduleAction> SchedulerTick(const QString &clockText, ScheduleModel &schedule);

} // namespace tarvelo
