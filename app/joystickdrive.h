#pragma once

#include "joystick/joystickpoller.h"
#include "joystick/joystickpresence.h"
#include "joystick/stickmapper.h"
#include "protocol/headcommands.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

class QWidget;

namespace tarvelo {

class HeadMotion;

// A joystick or gamepad as one more way to hold the head moving: its stick
// reports to the head's motion as the pad and the keys do, which sends its
// movements along the pad's road (link test, checksum, log entry, the
// address of 探照灯, the speed fields read and marked as a press reads them)
// and holds it while cruise runs. SDL is loaded and started only once the
// window's first frame is out, and only while an input device that may be a
// joystick is present; it then stays.
class JoystickDrive : public QObject {
    Q_OBJECT
public:
    JoystickDrive(HeadCommands &commands, HeadMotion &motion, QWidget *window);

    JoystickPoller &poller() { return m_poller; }
    // Where the input devices are looked for; the system's unless a test
    // gives others before the window is shown.
    void setDevicePlaces(const InputDevicePlaces &places) { m_presence.setPlaces(places); }
    // The window's first frame is out and no device that may be a joystick
    // is there yet.
    bool waitsForDevice() const { return m_presence.watching(); }

private:
    void startWhenPresent();
    void onReading(const StickInput &input);
    void offerAgain();
    void onButton(JoystickButton button);
    void report(const std::optional<Motion> &motion);
    SpeedLimits limits() const;

    HeadCommands &m_commands;
    HeadMotion &m_motion;
    JoystickPoller m_poller;
    JoystickPresence m_presence;
    StickMapper m_mapper;
    QElapsedTimer m_clock;
    // Offers the last reading again when the gap that held its motion back
    // ends: a device read on its news says nothing while it is held still.
    QTimer m_heldBack;
    // The device's last reading, while one is present: offered again also
    // when a speed field changes, since the device may say nothing more.
    std::optional<StickInput> m_lastReading;
};

} // namespace tarvelo
