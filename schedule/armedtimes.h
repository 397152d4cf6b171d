#pragma once

#include "schedulemodel.h"

#include <QString>

#include <array>

namespace tarvelo {

// Kai_0 .. Kai_98 and Guan_0 .. Guan_98: the on and off times the scheduler
// compares with the clock. Empty at start, a time after an edit, "0" once
// fired. They are never stored.
struct ArmedTimes {
    std::array<QString, ScheduleRowCount> kai;
    std::array<QString, ScheduleRowCount> guan;
};

} // namespace tarvelo
