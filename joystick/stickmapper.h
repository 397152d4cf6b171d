#pragma once

#include <QtGlobal>

#include <optional>

namespace tarvelo {

// The largest deflection of an axis either way; SDL's -32768 counts as this.
inline constexpr int AxisTravel = 32767;
// Readings this close to the centre, on either axis, are the centre.
inline constexpr int StickDeadZone = AxisTravel * 15 / 100;
// The shortest gap between two frames of the stick.
inline constexpr qint64 StickFrameGapMs = 50;

// One reading of the device, in the head's terms.
struct StickInput {
    int pan = 0;        // -AxisTravel (left) to AxisTravel (right)
    int tilt = 0;       // -AxisTravel (down) to AxisTravel (up)
    quint8 padBits = 0; // the D-pad as direction bits of a move frame
    bool operator==(const StickInput &) const = default;
};

// The speeds at full deflection: the values of the two speed fields.
struct SpeedLimits {
    quint8 pan = 0;
    quint8 tilt = 0;
};

// What one frame asks of the head: direction bits and speeds, or a stop
// (no bits). An axis without a direction bit has speed 0.
struct Motion {
    quint8 bits = 0;
    quint8 pan = 0;
    quint8 tilt = 0;
    bool isStop() const { return bits == 0; }
    bool operator==(const Motion &) const = default;
};

// The motion one reading asks for. The D-pad, when held, wins over the
// stick and moves at the limits; the stick's speed on each axis grows from
// 0 just past the dead zone to the limit at full deflection.
Motion MotionFor(const StickInput &input, SpeedLimits limits);

// Turns the readings of one device into the motions it asks for: a new
// motion only when it changes, at most one per StickFrameGapMs, and one stop
// when the stick comes back to the centre or the device goes. A device that
// has just come moves nothing until it has been at rest once. Whether its
// motion drives the head is the motion owner's to say (HeadMotion).
//
// A motion that the gap holds back goes out with the first reading after
// the gap, so the latest motion always wins and none is lost; whoever feeds
// it offers the last reading again when heldBackUntil() comes, so that the
// motion does not wait for the device's next news. Times are milliseconds
// of any steady clock.
class StickMapper {
public:
    // A device came: it is armed once a reading is at rest.
    void attach();
    // The device went: a stop at once, whatever the gap, if it asked for a
    // movement.
    std::optional<Motion> detach(qint64 now);

    // A new reading; the motion it asks for now, if any.
    std::optional<Motion> reading(const StickInput &input, SpeedLimits limits, qint64 now);
    // When the last reading's motion, held back by the gap, may go out.
    std::optional<qint64> heldBackUntil() const { return m_heldBackUntil; }

private:
    std::optional<Motion> ask(const Motion &motion, qint64 now);

    Motion m_asked;                  // what the stick last asked for
    std::optional<qint64> m_askedAt; // when
    bool m_armed = false;
    std::optional<qint64> m_heldBackUntil;
};

} // namespace tarvelo
