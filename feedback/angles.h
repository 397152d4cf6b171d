#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tarvelo {

inline constexpr double PanMaximum = 360.0;
inline constexpr double TiltMaximum = 180.0;

enum class AngleCheck { NotANumber, InRange, OutOfRange };

// The range check of an angle box's text against 0 .. maximum.
AngleCheck CheckAngleText(const QString &text, double maximum);

// The text as hundredths of a degree, v x 100 rounded half to even;
// nothing when the text is not a number or the count does not fit 16 bits.
std::optional<quint16> AngleTextToCount(const QString &text);

} // namespace tarvelo
