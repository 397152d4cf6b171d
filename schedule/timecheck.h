#pragma once

#include <QString>
#include <QTime>

#include <optional>

namespace tarvelo {

// The editor's time check, once the operator is done with a box: the text
// written out the way the clock shows it (hh:mm:ss), for a text that plainly
// names a time of day ("18:30:00", "6:30:00", "18:30", "6:30" on a 24-hour
// clock); nothing for any other text (empty, a date, full-width colons,
// spaces), which can never fire and draws the warning.
std::optional<QString> WrittenOutTime(const QString &text);

// The second of the day a text names the way the clock shows it, hh:mm:ss
// with two digits each on a 24-hour clock; nothing for any other text,
// which the clock never shows.
std::optional<QTime> FiringTime(const QString &text);

} // namespace tarvelo
