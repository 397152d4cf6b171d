#include "feedback/angles.h"

#include <cmath>

namespace tarvelo {

namespace {

// Plain decimal text as a double. Blanks around the number, a sign and an
// exponent are read the way the locale-free conversion reads them; infinity,
// not-a-number and values beyond double range are not numbers here.
std::optional<double> ReadAngle(const QString &text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Round to nearest, a value exactly halfway to the even integer, without
// depending on the floating-point environment's rounding mode.
double RoundHalfToEven(double x) {
    const double below = std::floor(x);
    const double rest = x - below;
    if (rest > 0.5)
        return below + 1;
    if (rest < 0.5)
        return below;
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1;
}

} // namespace

AngleCheck CheckAngleText(const QString &text, double maximum) {
    const std::optional<double> value = ReadAngle(text);
    if (!value)
        return AngleCheck::NotANumber;
    return (*value >= 0.0 && *value <= maximum) ? AngleCheck::InRange : AngleCheck::OutOfRange;
}

std::optional<quint16> AngleTextToCount(const QString &text) {
    const std::optional<double> value = ReadAngle(text);
    if (!value)
        return std::nullopt;
    const double count = RoundHalfToEven(*value * 100.0);
    if (!(count >= 0.0 && count <= 65535.0))
        return std::nullopt;
    return quint16(count);
}

} // namespace tarvelo
