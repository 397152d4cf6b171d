#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>

class QFileSystemWatcher;

namespace tarvelo {

// Where the system lists its input devices: on Linux the kernel's list
// (/proc/bus/input/devices) and the folder of their device files
// (/dev/input). Empty elsewhere, where any device may be a joystick.
struct InputDevicePlaces {
    QString list;
    QString folder;
};

InputDevicePlaces SystemInputDevicePlaces();

// Whether the kernel's input device list names a device that may be a
// joystick: one with a joystick handler (js0), a button of a joystick or
// gamepad, or an axis beyond a pointer's (throttle, rudder, wheel, hat).
// Errs on the side of yes.
bool ListsPossibleJoystick(QByteArrayView list);

// Tells whether an input device that may be a joystick is present, so that
// SDL is loaded only then, and when that may have changed: the device
// folder (or, while it does not exist, the folder above it) is watched,
// which costs nothing while nothing changes.
class JoystickPresence : public QObject {
    Q_OBJECT
public:
    explicit JoystickPresence(QObject *parent = nullptr);

    // The system's places unless others are given.
    void setPlaces(const InputDevicePlaces &places);

    // Yes also when it cannot tell: no list, or one that cannot be read.
    bool mayBePresent() const;

    // changed() whenever the device folder changes, until stop(). False
    // when there is nothing to watch.
    bool watch();
    void stop();
    bool watching() const { return m_watcher != nullptr; }

signals:
    void changed();

private:
    void watchFolder();

    InputDevicePlaces m_places;
    QFileSystemWatcher *m_watcher = nullptr;
};

} // namespace tarvelo
