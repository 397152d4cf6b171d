/*
 * Simulates a pan and tilt head that obeys command frames. apply() decodes one frame, changes the
 * state and returns an Outcome with a description and, for queries, a reply frame; motion commands
 * only set a mode and a rate on the two axes. Positions then change as advance() steps the axes
 * and after them the tour, the list of waypoints behind both tracks and cruises; in instant mode,
 * positioning jumps there at once. A command that takes over the motion calls endTour() first, or
 * the running tour would soon send the head elsewhere.
 */
#include "tools/sim/headmodel.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tarvelo::sim {

namespace {

// The simulator reads frames with its own decoder and its own constants on
// purpose, never the program's: a fault in the program's frames cannot hide
// behind the same fault in the head that checks them.
constexpr quint8 BitRight = 0x02;
constexpr quint8 BitLeft = 0x04;
constexpr quint8 BitUp = 0x08;
constexpr quint8 BitDown = 0x10;
constexpr quint8 DirectionBits = BitRight | BitLeft | BitUp | BitDown;
constexpr quint8 FastestSpeed = 0x40;
// Long advances are cut into steps this short so that tours turn their
// corners at the right moment.
constexpr double MaxStep = 0.02;

// Always two decimals, the same resolution as the hundredths carried in frames.
QString Degrees(double degrees) {
    return QStringLiteral("%1°").arg(degrees, 0, 'f', 2);
}

// Also used for commands that change nothing, such as deleting a preset that was not set; being
// understood means only that the command was accepted.
HeadModel::Outcome Understood(QString description, std::optional<Frame> reply = std::nullopt) {
    return {true, std::move(description), reply};
}

HeadModel::Outcome Refused(QString reason) {
    return {false, std::move(reason), std::nullopt};
}

// Signed pan or tilt direction from two opposite bits; both or neither: none.
int Direction(quint8 bits, quint8 positive, quint8 negative) {
    const bool plus = bits & positive;
    const bool minus = bits & negative;
    return plus == minus ? 0 : (plus ? 1 : -1);
}

QString SpeedText(quint8 speed) {
    return QStringLiteral("speed %1 (%2°/s)")
        .arg(HexByte(speed))
        .arg(HeadModel::RateForSpeed(speed), 0, 'f', 1);
}

// The corners of track t: a 90° by 60° scan starting at pan 45 t.
QList<Position> TrackCorners(int track) {
    // The corners differ from one to the next in a single axis, so the head traces a rectangle.
    // Track 7 starts at 315° and its right edge is 405°, wrapped to 45°; the short way round still
    // crosses just those 90°.
    const double left = 45.0 * track;
    const double right = std::fmod(left + 90.0, 360.0);
    return {{left, 60.0}, {right, 60.0}, {right, 120.0}, {left, 120.0}};
}

} // namespace

void Axis::drive(double degreesPerSecond) {
    m_mode = Mode::Drive;
    m_rate = degreesPerSecond;
}

void Axis::seek(double target, double degreesPerSecond) {
    m_mode = Mode::Seek;
    m_target = normalised(target);
    // step() takes the direction from the distance left and needs a rate that is not negative.
    m_rate = std::abs(degreesPerSecond);
}

void Axis::jumpTo(double target) {
    m_position = normalised(target);
    // Still is also how stepTour() recognises that an axis has arrived.
    m_mode = Mode::Still;
}

double Axis::normalised(double degrees) const {
    if (!m_wraps)
        return std::clamp(degrees, 0.0, m_range);
    // fmod keeps the sign of its first argument, so -10° stays -10° and needs a full turn added to
    // become 350°. A pan of 360° becomes 0°.
    const double wrapped = std::fmod(degrees, m_range);
    return wrapped < 0.0 ? wrapped + m_range : wrapped;
}

void Axis::step(double seconds) {
    if (m_mode == Mode::Drive) {
        // A driven tilt is clamped at its ends but stays in Drive mode, so activity() goes on
        // reporting Moving until another command changes it.
        m_position = normalised(m_position + m_rate * seconds);
        return;
    }
    if (m_mode != Mode::Seek)
        return;
    double distance = m_target - m_position;
    if (m_wraps) {
        // The short way round, so 350° to 10° turns through 0.
        distance = std::remainder(distance, m_range);
    }
    const double reach = m_rate * seconds;
    // Landing exactly on the target when it is within reach prevents overshooting and swinging
    // back and forth around it. At 90°/s a step of 0.02 s reaches 1.8°.
    if (std::abs(distance) <= reach) {
        jumpTo(m_target);
        return;
    }
    m_position = normalised(m_position + std::copysign(reach, distance));
}

double HeadModel::RateForSpeed(quint8 speed) {
    // Speed 0x00 gives 2°/s, 0x20 gives 50°/s, and 0x40 or more gives 98°/s.
    return 2.0 + std::min(speed, FastestSpeed) * 1.5;
}

HeadModel::HeadModel(bool instant)
    : m_instant(instant) {
    // An axis starts at 0, which for the tilt is straight down; the head is to start level.
    m_tilt.jumpTo(90.0);
}

quint16 HeadModel::PanHundredths(double degrees) {
    // The modulo comes after rounding because 359.996° rounds up to 36000, which has to go out as
    // 0.
    return quint16(std::lround(degrees * 100.0) % 36000);
}

quint16 HeadModel::TiltHundredths(double degrees) {
    return quint16(std::clamp<long>(std::lround(degrees * 100.0), 0, 18000));
}

void HeadModel::advance(double seconds) {
    while (seconds > 0.0) {
        const double step = std::min(seconds, MaxStep);
        // The axes move before the tour looks at them, so an arrival is noticed in the same step.
        // advance(0.05) runs steps of 0.02, 0.02 and about 0.01 s; zero or less does nothing.
        m_pan.step(step);
        m_tilt.step(step);
        stepTour(step);
        seconds -= step;
    }
}

HeadModel::Activity HeadModel::activity() const {
    // The order matters: tours move the axes by seeking and stand still while dwelling, so the
    // axis modes alone would report Positioning or Idle. A track is a tour too and has to be
    // tested before it.
    if (m_track >= 0)
        return Activity::Track;
    if (m_tour || m_cruiseSweep)
        return Activity::Cruise;
    if (m_pan.mode() == Axis::Mode::Drive || m_tilt.mode() == Axis::Mode::Drive)
        return Activity::Moving;
    if (m_pan.mode() == Axis::Mode::Seek || m_tilt.mode() == Axis::Mode::Seek)
        return Activity::Positioning;
    return Activity::Idle;
}

std::optional<Position> HeadModel::preset(quint8 number) const {
    const auto found = m_presets.find(number);
    if (found == m_presets.end())
        return std::nullopt;
    return found->second;
}

QList<quint8> HeadModel::presetNumbers() const {
    QList<quint8> numbers;
    // The map is ordered by key, so the numbers come out ascending.
    for (const auto &[number, position] : m_presets)
        numbers.append(number);
    return numbers;
}

QString HeadModel::where() const {
    return QStringLiteral("pan %1, tilt %2").arg(Degrees(pan()), Degrees(tilt()));
}

HeadModel::Outcome HeadModel::apply(const Frame &frame) {
    // Sync byte, checksum and address are not looked at here; FrameReader sorts those out. It lets
    // a command through whatever its data bytes say, so those are checked from here on.
    const quint8 cmd1 = frame[2];
    const quint8 cmd2 = frame[3];
    const bool noData = frame[4] == 0 && frame[5] == 0;
    if (cmd1 == 0x02 && cmd2 == 0x00 && noData)
        return setSchedule(true);
    if (cmd1 == 0x04 && cmd2 == 0x00 && noData)
        return setSchedule(false);
    if (cmd1 != 0x00)
        return Refused(QStringLiteral("unknown command"));
    // No direction bit means stop, whatever the speed bytes say.
    if (cmd2 == 0x00)
        return stop();
    // The direction bits together are 0x1E. 0x0A, right and up, passes; 0x4B has bits outside the
    // mask and goes on to the extended commands.
    if ((cmd2 & ~DirectionBits) == 0)
        return move(cmd2, frame[4], frame[5]);
    return applyExtended(frame);
}

HeadModel::Outcome HeadModel::applyExtended(const Frame &frame) {
    const quint8 data1 = frame[4];
    const quint8 data2 = frame[5];
    // High byte first: 0x30 and 0x39 make 0x3039, which is 12345 or 123.45°.
    const quint16 word = quint16(data1 << 8 | data2);
    switch (frame[3]) {
    case 0x03:
        return data1 == 0 ? setPreset(data2) : Refused(QStringLiteral("unknown command"));
    case 0x05:
        return data1 == 0 ? deletePreset(data2) : Refused(QStringLiteral("unknown command"));
    case 0x07:
        return data1 == 0 ? callPreset(data2) : Refused(QStringLiteral("unknown command"));
    case 0x09:
    case 0x0B:
        if (data1 != 0 || data2 != 0x02)
            return Refused(
                QStringLiteral("unknown auxiliary %1 (the lamp is 02)").arg(HexByte(data2)));
        return setLamp(frame[3] == 0x09);
    case 0x4B:
        return setAngle(m_pan, "pan", word);
    case 0x4D:
        return setAngle(m_tilt, "tilt", word);
    case 0x4F:
        return data1 == 0x01 ? callTrack(data2) : Refused(QStringLiteral("unknown command"));
    case 0x51:
        return word == 0 ? query(frame[1], 0x59) : Refused(QStringLiteral("unknown command"));
    case 0x53:
        return word == 0 ? query(frame[1], 0x5B) : Refused(QStringLiteral("unknown command"));
    default:
        return Refused(QStringLiteral("unknown command"));
    }
}

HeadModel::Outcome HeadModel::move(quint8 bits, quint8 panSpeed, quint8 tiltSpeed) {
    // Has to come before the axes are driven, since ending a cruise sweep holds the pan and would
    // cancel the new movement.
    endTour();
    const int panDirection = Direction(bits, BitRight, BitLeft);
    const int tiltDirection = Direction(bits, BitUp, BitDown);
    QStringList parts;
    if (panDirection != 0) {
        m_pan.drive(panDirection * RateForSpeed(panSpeed));
        parts << QStringLiteral("pan %1 %2")
                     .arg(panDirection > 0 ? QStringLiteral("right") : QStringLiteral("left"),
                          SpeedText(panSpeed));
    } else {
        // An axis without a direction is stopped, so a frame for right alone also ends a tilt
        // movement.
        m_pan.hold();
    }
    if (tiltDirection != 0) {
        m_tilt.drive(tiltDirection * RateForSpeed(tiltSpeed));
        parts << QStringLiteral("tilt %1 %2")
                     .arg(tiltDirection > 0 ? QStringLiteral("up") : QStringLiteral("down"),
                          SpeedText(tiltSpeed));
    } else {
        m_tilt.hold();
    }
    if (parts.isEmpty())
        return Understood(
            QStringLiteral("move with opposite directions: head holds at %1").arg(where()));
    return Understood(QStringLiteral("move: ") + parts.join(QStringLiteral(", ")));
}

HeadModel::Outcome HeadModel::stop() {
    endTour();
    m_pan.hold();
    m_tilt.hold();
    return Understood(QStringLiteral("stop: head holds at %1").arg(where()));
}

HeadModel::Outcome HeadModel::setPreset(quint8 number) {
    // callPreset() takes this number as the start of a cruise, so a position stored under it could
    // never be called.
    if (number == CruisePreset)
        return Refused(QStringLiteral("preset 99 is kept for cruise"));
    m_presets[number] = position();
    return Understood(QStringLiteral("set preset %1 at %2").arg(number).arg(where()));
}

HeadModel::Outcome HeadModel::deletePreset(quint8 number) {
    if (m_presets.erase(number) == 0)
        return Understood(QStringLiteral("delete preset %1: it was not set").arg(number));
    return Understood(QStringLiteral("delete preset %1").arg(number));
}

HeadModel::Outcome HeadModel::callPreset(quint8 number) {
    if (number == CruisePreset)
        return startCruise();
    const auto stored = preset(number);
    if (!stored)
        return Understood(QStringLiteral("call preset %1: not set, head stays").arg(number));
    endTour();
    goTo(*stored);
    return Understood(QStringLiteral("call preset %1: to pan %2, tilt %3")
                          .arg(number)
                          .arg(Degrees(stored->pan), Degrees(stored->tilt)));
}

HeadModel::Outcome HeadModel::startCruise() {
    // Clears an earlier track number too; otherwise activity() would report Track during the
    // cruise.
    endTour();
    QList<Position> stops;
    QStringList numbers;
    for (const auto &[number, position] : m_presets) {
        stops.append(position);
        numbers << QString::number(number);
    }
    if (stops.size() < 2) {
        // Nothing to go round: sweep the pan slowly at the present tilt.
        m_cruiseSweep = true;
        m_tilt.hold();
        // The pan keeps turning one way and wraps, at 20°/s a full turn in 18 seconds.
        m_pan.drive(SweepRate);
        return Understood(QStringLiteral("cruise: fewer than two presets, sweeping pan"));
    }
    startTour(stops, CruiseDwell);
    return Understood(
        QStringLiteral("cruise over presets %1").arg(numbers.join(QStringLiteral(", "))));
}

HeadModel::Outcome HeadModel::callTrack(quint8 number) {
    // Refused before endTour(), so a wrong number leaves a running tour alone.
    if (number >= TrackCount)
        return Refused(QStringLiteral("track %1 does not exist (0-7)").arg(number));
    endTour();
    const QList<Position> corners = TrackCorners(number);
    startTour(corners, TrackDwell);
    // Set only after endTour(), which resets it to -1.
    m_track = number;
    return Understood(QStringLiteral("call track %1: scanning pan %2 to %3, tilt %4 to %5")
                          .arg(number)
                          .arg(Degrees(corners[0].pan), Degrees(corners[1].pan),
                               Degrees(corners[0].tilt), Degrees(corners[2].tilt)));
}

HeadModel::Outcome HeadModel::setLamp(bool on) {
    // Lamp and schedule are plain flags; switching them leaves movements and tours running.
    m_lampOn = on;
    return Understood(on ? QStringLiteral("lamp on") : QStringLiteral("lamp off"));
}

HeadModel::Outcome HeadModel::setSchedule(bool on) {
    m_scheduleOn = on;
    return Understood(on ? QStringLiteral("schedule on") : QStringLiteral("schedule off"));
}

HeadModel::Outcome HeadModel::setAngle(Axis &axis, const char *name, quint16 hundredths) {
    const double degrees = hundredths / 100.0;
    // The upper end counts as in range, so 36000 is accepted for pan and then wraps to 0°.
    if (!axis.inRange(degrees))
        return Refused(
            QStringLiteral("%1 %2 out of range").arg(QLatin1String(name), Degrees(degrees)));
    endTour();
    if (m_instant)
        axis.jumpTo(degrees);
    else
        axis.seek(degrees, PositioningRate);
    return Understood(
        QStringLiteral("set %1 position %2").arg(QLatin1String(name), Degrees(degrees)));
}

HeadModel::Outcome HeadModel::query(quint8 address, quint8 replyCommand) {
    const bool isPan = replyCommand == 0x59;
    // The description below uses the same rounded value, so text and reply bytes agree. At 123.45°
    // the pan reply carries 0x30 and 0x39.
    const quint16 hundredths = isPan ? PanHundredths(pan()) : TiltHundredths(tilt());
    const Frame reply =
        MakeFrame(address, 0x00, replyCommand, quint8(hundredths >> 8), quint8(hundredths & 0xFF));
    return Understood(QStringLiteral("query %1: %2, reply %3")
                          .arg(isPan ? QStringLiteral("pan") : QStringLiteral("tilt"),
                               Degrees(hundredths / 100.0), HexText(reply)),
                      reply);
}

void HeadModel::goTo(const Position &target) {
    if (m_instant) {
        m_pan.jumpTo(target.pan);
        m_tilt.jumpTo(target.tilt);
        return;
    }
    m_pan.seek(target.pan, PositioningRate);
    m_tilt.seek(target.tilt, PositioningRate);
}

void HeadModel::startTour(QList<Position> waypoints, double dwell) {
    // Needs at least two waypoints, because next becomes 1 and is used as an index before it is
    // wrapped. Cruises of fewer presets sweep instead, and tracks have four corners.
    m_tour = Tour{std::move(waypoints), 0, dwell, 0.0, true};
    // The parameter has been moved from, so the first waypoint is read from the tour itself.
    goTo(m_tour->waypoints.first());
    m_tour->next = 1;
}

void HeadModel::stepTour(double seconds) {
    if (!m_tour)
        return;
    // Both axes must be still: they start together but may have different distances to cover.
    const bool arrived = m_pan.mode() == Axis::Mode::Still && m_tilt.mode() == Axis::Mode::Still;
    if (m_tour->travelling) {
        if (arrived) {
            m_tour->travelling = false;
            // The wait starts counting with the next step, because this one returns below.
            m_tour->dwellLeft = m_tour->dwell;
        }
        return;
    }
    m_tour->dwellLeft -= seconds;
    if (m_tour->dwellLeft > 0.0)
        return;
    goTo(m_tour->waypoints[m_tour->next]);
    // Wraps to the first waypoint, so the tour repeats until endTour(); with four corners, 3 is
    // followed by 0.
    m_tour->next = (m_tour->next + 1) % m_tour->waypoints.size();
    m_tour->travelling = true;
}

void HeadModel::endTour() {
    // Only a sweep is stopped here. After a tour an axis still seeking keeps on towards its last
    // waypoint unless the caller holds or redirects it.
    if (m_cruiseSweep)
        m_pan.hold();
    m_tour.reset();
    m_cruiseSweep = false;
    m_track = -1;
}

} // namespace tarvelo::sim
