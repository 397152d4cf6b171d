#include "joystick/stickmapper.h"

#include "protocol/frame.h"

#include <algorithm>
#include <cstdlib>

namespace tarvelo {

namespace {

// The speed of one axis, rounded: 0 just past the dead zone, the limit at
// full deflection; nothing inside the dead zone.
std::optional<quint8> AxisSpeed(int value, quint8 limit) {
    const int deflection = std::min(std::abs(value), AxisTravel);
    if (deflection <= StickDeadZone)
        return std::nullopt;
    const int past = deflection - StickDeadZone;
    const int span = AxisTravel - StickDeadZone;
    return quint8((2 * limit * past + span) / (2 * span));
}

// A pad that reports two opposite directions at once (some PTZ keyboards
// do) asks for neither of them.
quint8 WithoutOpposites(quint8 bits) {
    if ((bits & DirPan) == DirPan)
        bits &= quint8(~DirPan);
    if ((bits & DirTilt) == DirTilt)
        bits &= quint8(~DirTilt);
    return bits;
}

Motion PadMotion(quint8 bits, SpeedLimits limits) {
    Motion motion{bits, 0, 0};
    if (bits & DirPan)
        motion.pan = limits.pan;
    if (bits & DirTilt)
        motion.tilt = limits.tilt;
    return motion;
}

Motion StickMotion(const StickInput &input, SpeedLimits limits) {
    Motion motion;
    if (const auto speed = AxisSpeed(input.pan, limits.pan)) {
        motion.bits |= input.pan > 0 ? DirRight : DirLeft;
        motion.pan = *speed;
    }
    if (const auto speed = AxisSpeed(input.tilt, limits.tilt)) {
        motion.bits |= input.tilt > 0 ? DirUp : DirDown;
        motion.tilt = *speed;
    }
    return motion;
}

} // namespace

Motion MotionFor(const StickInput &input, SpeedLimits limits) {
    if (const quint8 pad = WithoutOpposites(input.padBits))
        return PadMotion(pad, limits);
    return StickMotion(input, limits);
}

void StickMapper::attach() {
    m_armed = false;
}

std::optional<Motion> StickMapper::detach(qint64 now) {
    m_armed = false;
    m_heldBackUntil.reset();
    if (m_asked.isStop())
        return std::nullopt;
    return ask(Motion{}, now);
}

std::optional<Motion> StickMapper::reading(const StickInput &input, SpeedLimits limits,
                                           qint64 now) {
    m_heldBackUntil.reset();
    const Motion motion = MotionFor(input, limits);
    if (!m_armed && !motion.isStop())
        return std::nullopt;
    m_armed = true;
    if (motion == m_asked)
        return std::nullopt;
    // Held back, not dropped: the latest motion is offered again when the
    // gap ends.
    if (m_askedAt && now - *m_askedAt < StickFrameGapMs) {
        m_heldBackUntil = *m_askedAt + StickFrameGapMs;
        return std::nullopt;
    }
    return ask(motion, now);
}

std::optional<Motion> StickMapper::ask(const Motion &motion, qint64 now) {
    m_asked = motion;
    m_askedAt = now;
    return motion;
}

} // namespace tarvelo
