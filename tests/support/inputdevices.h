#pragma once

// A machine's input devices as the joystick drive sees them: the kernel's
// device list and the folder of device files, in a temporary folder, with
// entries as Linux writes them.

#include "joystick/joystickpresence.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tarvelo::testing {

namespace InputDeviceEntries {

inline const QByteArray Keyboard = "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\n"
                                   "N: Name=\"AT Translated Set 2 keyboard\"\n"
                                   "P: Phys=isa0060/serio0/input0\n"
                                   "S: Sysfs=/devices/platform/i8042/serio0/input/input0\n"
                                   "U: Uniq=\n"
                                   "H: Handlers=sysrq kbd event0 leds \n"
                                   "B: PROP=0\n"
                                   "B: EV=120013\n"
                                   "B: KEY=402000000 3803078f800d001 feffffdfffefffff "
                                   "fffffffffffffffe\n"
                                   "B: MSC=10\n"
                                   "B: LED=7\n";

// Without the P, S and U lines of the keyboard entry, and with no js handler.
inline const QByteArray Mouse = "I: Bus=0003 Vendor=046d Product=c077 Version=0111\n"
                                "N: Name=\"Logitech USB Optical Mouse\"\n"
                                "H: Handlers=mouse0 event2 \n"
                                "B: PROP=0\n"
                                "B: EV=17\n"
                                "B: KEY=ff0000 0 0 0 0\n"
                                "B: REL=903\n"
                                "B: MSC=10\n";

// Has an ABS line as the gamepad does but no js handler, so the two differ in their Handlers and
// not in having axes.
inline const QByteArray Touchpad = "I: Bus=0011 Vendor=0002 Product=0007 Version=01b1\n"
                                   "N: Name=\"SynPS/2 Synaptics TouchPad\"\n"
                                   "H: Handlers=mouse1 event6 \n"
                                   "B: PROP=5\n"
                                   "B: EV=b\n"
                                   "B: KEY=e520 10000 0 0 0 0\n"
                                   "B: ABS=660800011000003\n";

// A gamepad read through joydev (js0) and evdev.
inline const QByteArray Gamepad = "I: Bus=0003 Vendor=045e Product=028e Version=0114\n"
                                  "N: Name=\"Microsoft X-Box 360 pad\"\n"
                                  "H: Handlers=event20 js0 \n"
                                  "B: PROP=0\n"
                                  "B: EV=20000b\n"
                                  "B: KEY=7cdb000000000000 0 0 0 0\n"
                                  "B: ABS=3003f\n";

} // namespace InputDeviceEntries

class FakeInputDevices {
public:
    // The list holds these entries, one paragraph each.
    explicit FakeInputDevices(const QList<QByteArray> &entries = {}) {
        // The folder exists from the start, even with no device in it; plugIn relies on it, since
        // opening a file does not create its parent folder.
        QDir(m_dir.path()).mkdir(QStringLiteral("input"));
        setEntries(entries);
    }

    InputDevicePlaces places() const { return {listPath(), folderPath()}; }
    QString listPath() const { return QDir(m_dir.path()).filePath(QStringLiteral("devices")); }
    QString folderPath() const { return QDir(m_dir.path()).filePath(QStringLiteral("input")); }

    // Replaces the whole list, so devices that stay must be passed again. Files already in the
    // folder are left alone.
    bool setEntries(const QList<QByteArray> &entries) {
        QFile file(listPath());
        // Each entry ends in a newline, so the joining one makes the blank line between
        // paragraphs: "B: MSC=10\n" + "\n" + "I: Bus=...". An empty list writes 0 bytes and still
        // succeeds; only -1 is a failure.
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(entries.join('\n')) >= 0;
    }

    // A device comes: its entry in the list, then its file in the folder.
    bool plugIn(const QList<QByteArray> &entries, const QString &deviceFile) {
        // Only names the file; nothing is created until open below, after the list is written. If
        // the list fails, no device file appears.
        QFile device(QDir(folderPath()).filePath(deviceFile));
        return setEntries(entries) && device.open(QIODevice::WriteOnly);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace tarvelo::testing
