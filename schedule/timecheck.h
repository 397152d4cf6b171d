#pragma once

#include <QString>

namespace tarvelo {

// The editor's warning test: does the text read as a time of day (hh:mm:ss,
// hh:mm, hours 00 to 23) or a date? An empty text does not.
bool IsDateOrTime(const QString &text);

} // namespace tarvelo
