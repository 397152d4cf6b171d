#pragma once

#include "tools/sim/framereader.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace tarvelo::sim {

// A direction of the head in degrees: pan 0 to 360 (wrapping), tilt 0 (down)
// through 90 (level) to 180 (up).
struct Position {
    double pan = 0.0;
    double tilt = 90.0;
};

// One axis of the head: still, driven at a signed rate, or on its way to a
// target at a fixed rate. Pan wraps at 360 and takes the short way round;
// tilt stops at its ends.
class Axis {
public:
    enum class Mode { Still, Drive, Seek };

    Axis(double range, bool wraps)
        : m_range(range)
        , m_wraps(wraps) {}

    double position() const { return m_position; }
    Mode mode() const { return m_mode; }
    bool inRange(double degrees) const { return degrees >= 0.0 && degrees <= m_range; }

    void hold() { m_mode = Mode::Still; }
    void drive(double degreesPerSecond);
    void seek(double target, double degreesPerSecond);
    void jumpTo(double target);
    void step(double seconds);

private:
    double normalised(double degrees) const;

    double m_range;
    bool m_wraps;
    double m_position = 0.0;
    double m_rate = 0.0; // signed while driving, positive while seeking
    double m_target = 0.0;
    Mode m_mode = Mode::Still;
};

// The state of the simulated head and what each command does to it. Time
// passes only through advance(), so tests step it exactly.
class HeadModel {
public:
    enum class Activity { Idle, Moving, Positioning, Track, Cruise };

    struct Outcome {
        bool understood = false;
        QString description; // what the command did, or why it was refused
        std::optional<Frame> reply;
    };

    static constexpr double PositioningRate = 90.0; // deg/s to presets and set angles
    static constexpr double SweepRate = 20.0;       // deg/s of a cruise without presets
    static constexpr double TrackDwell = 1.0;       // s at each track corner
    static constexpr double CruiseDwell = 2.0;      // s at each preset
    static constexpr quint8 CruisePreset = 99;
    static constexpr int TrackCount = 8;

    // Degrees per second of a manual movement: 0x00 is slow but moving,
    // 0x40 is the fastest; larger bytes count as 0x40.
    static double RateForSpeed(quint8 speed);

    // With instant set, positioning arrives at once instead of turning there.
    explicit HeadModel(bool instant = false);

    void advance(double seconds);
    Outcome apply(const Frame &frame);

    Position position() const { return {m_pan.position(), m_tilt.position()}; }
    double pan() const { return m_pan.position(); }
    double tilt() const { return m_tilt.position(); }
    bool lampOn() const { return m_lampOn; }
    bool scheduleOn() const { return m_scheduleOn; }
    Activity activity() const;
    int track() const { return m_track; } // the running track, or -1
    std::optional<Position> preset(quint8 number) const;
    QList<quint8> presetNumbers() const;

private:
    // Hundredths of a degree as the position replies carry them.
    static quint16 PanHundredths(double degrees);
    static quint16 TiltHundredths(double degrees);

    struct Tour {
        QList<Position> waypoints;
        qsizetype next = 0;
        double dwell = 0.0;
        double dwellLeft = 0.0;
        bool travelling = false;
    };

    Outcome applyExtended(const Frame &frame);
    Outcome move(quint8 bits, quint8 panSpeed, quint8 tiltSpeed);
    Outcome stop();
    Outcome setPreset(quint8 number);
    Outcome callPreset(quint8 number);
    Outcome deletePreset(quint8 number);
    Outcome startCruise();
    Outcome callTrack(quint8 number);
    Outcome setLamp(bool on);
    Outcome setSchedule(bool on);
    Outcome setAngle(Axis &axis, const char *name, quint16 hundredths);
    Outcome query(quint8 address, quint8 replyCommand);

    void goTo(const Position &target);
    void startTour(QList<Position> waypoints, double dwell);
    void stepTour(double seconds);
    void endTour();
    QString where() const;

    Axis m_pan{360.0, true};
    Axis m_tilt{180.0, false};
    bool m_instant;
    bool m_lampOn = false;
    bool m_scheduleOn = false;
    std::map<quint8, Position> m_presets;
    std::optional<Tour> m_tour;
    bool m_cruiseSweep = false;
    int m_track = -1;
};

} // namespace tarvelo::sim
