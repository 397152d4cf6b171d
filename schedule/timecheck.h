#pragma once

#include <QString>
#include <QTime>

#include <optional>

namespace tarvelo {

// The editor's warning test: does the text read as a time of day (hh:mm:ss,
// hh:mm, hours 00 to 23) or a date? An empty text does not.
bool IsDateOrTime(const QString &text);

// The second of the day a text names the way the clock shows it, hh:mm:ss
// with two digits each on a 24-hour clock; nothing for any other text,
// which the clock never shows.
std::optional<QTime> FiringTime(const QString &text);

} // namespace tarvelo
