#pragma once

#include <QString>
#include <QStringList>

namespace tarvelo {

// Everything that differs between Windows' numbered COM ports and the named
// serial devices of Linux and macOS lives here.
namespace PortNames {

// The names the port search tries, in order: COM1 .. COM36 on Windows; the
// system's serial devices (QSerialPortInfo) by name, sorted, elsewhere.
QStringList Candidates();

// The device a typed name stands for, as QSerialPort::setPortName takes it.
// Empty when the name cannot be read (on Windows a name shorter than three
// characters, or one whose number is 0). Full paths such as /dev/pts/7 are
// taken as they are on Linux and macOS.
QString DeviceFor(const QString &typedName);

// The port as the operator's texts name it: "COM3" on Windows, "ttyUSB0"
// (the device's file name) elsewhere.
QString DisplayName(const QString &typedName);

// Windows only: the number of a name read from its fourth character on as
// a decimal number (leading blanks skipped, reading stops at the first
// character that cannot continue it, no digits give 0). -1 when the name is
// shorter than three characters.
int ComPortNumber(const QString &name);

} // namespace PortNames
} // namespace tarvelo
