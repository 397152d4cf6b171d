#pragma once

#include <QSerialPort>
#include <QString>
#include <QStringList>

namespace tarvelo {

// Everything that differs between Windows' numbered COM ports and the named
// serial devices of Linux and macOS lives here.
namespace PortNames {

// The names the port search tries, in order: COM1 .. COM36 on Windows; the
// system's serial devices (QSerialPortInfo) by name, sorted, elsewhere.
QStringList Candidates();

// The names sorted so that numbers ascend by value (ttyS2 before ttyS10),
// each once.
QStringList InNaturalOrder(QStringList names);

// The device a typed name stands for, as QSerialPort::setPortName takes it.
// Empty when the name cannot be read (shorter than three characters, or on
// Windows one whose number is 0). Full paths such as /dev/pts/7 are
// taken as they are on Linux and macOS.
QString DeviceFor(const QString &typedName);

// The port as the operator's texts name it: "COM3" on Windows, "ttyUSB0"
// (the device's file name) elsewhere.
QString DisplayName(const QString &typedName);

// The port a fresh port object holds before any name is set: "COM1" on
// Windows, "ttyS0" elsewhere.
QString DefaultPortName();

// The number Windows takes from a COM name (a pure rule, available on every
// platform): the name read from its fourth character on as a decimal number
// (leading blanks skipped, reading stops at the first character that cannot
// continue it, no digits give 0, a fraction rounds to the nearest integer).
// -1 when the name is shorter than three characters.
int ComPortNumber(const QString &name);

// Whether the device is known to be missing without opening it. Opening a
// missing device on Linux still writes and syncs a lock file first, which a
// port opened again every second must not do.
bool KnownMissing(const QString &device);

// Whether a failed open of an existing device means that another program
// holds it, as opposed to a missing device or one this user may not open.
bool HeldByAnotherProgram(const QString &device, QSerialPort::SerialPortError error);

// Whether a failed open means that the device exists but this user may not
// read and write it (on Linux, usually a user outside the dialout group).
// Never on Windows, which reports a busy port that way.
bool MayNotBeOpenedByThisUser(const QString &device, QSerialPort::SerialPortError error);

} // namespace PortNames
} // namespace tarvelo
