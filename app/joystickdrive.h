#pragma once

#include "joystick/joystickpoller.h"
#include "joystick/joystickpresence.h"
#include "joystick/stickmapper.h"
#include "protocol/frame.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class QComboBox;
class QWidget;

namespace tarvelo {

// A joystick or gamepad as one more way to give the direction pad's
// commands: its frames take the pad's road (link test, checksum, log entry,
// the address of 探照灯) and cruise holds it as it holds the pad. SDL is
// loaded and started only once the window's first frame is out, and only
// while an input device that may be a joystick is present; it then stays.
class JoystickDrive : public QObject {
    Q_OBJECT
public:
    // What the stick shares with the pad.
    struct Path {
        QComboBox *panSpeed = nullptr; // the speeds at full deflection
        QComboBox *tiltSpeed = nullptr;
        // Reads a field as a press of the pad does, marking one that is no byte.
        std::function<std::optional<quint8>(QComboBox *)> fieldByte;
        // Builds the frame with the device address and sends it.
        std::function<void(const std::function<Frame(quint8)> &)> sendWithAddress;
        std::function<bool()> cruiseRuns;
    };

    // A window that was shown but is not painted starts reading this late.
    static constexpr int StartAfterShowMs = 1000;

    JoystickDrive(Path path, QWidget *window);

    JoystickPoller &poller() { return m_poller; }
    // Where the input devices are looked for; the system's unless a test
    // gives others before the window is shown.
    void setDevicePlaces(const InputDevicePlaces &places) { m_presence.setPlaces(places); }
    // The window's first frame is out and no device that may be a joystick
    // is there yet.
    bool waitsForDevice() const { return m_presence.watching(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startWhenPresent();
    void onReading(const StickInput &input);
    void onButton(JoystickButton button);
    void send(const std::optional<Motion> &motion);
    SpeedLimits limits() const;

    Path m_path;
    JoystickPoller m_poller;
    JoystickPresence m_presence;
    QTimer m_startTimer;
    StickMapper m_mapper;
    QElapsedTimer m_clock;
};

} // namespace tarvelo
