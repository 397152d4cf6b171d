#include "link/portnames.h"

#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <climits>
#include <cmath>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace tarvelo::PortNames {

namespace {

#ifndef Q_OS_WIN
const QString DeviceFolder = QStringLiteral("/dev/");

bool MayReadAndWrite(const QString &device) {
    const QByteArray path = QFileInfo(device).absoluteFilePath().toLocal8Bit();
    return ::access(path.constData(), R_OK | W_OK) == 0;
}
#endif

QStringView DigitRunAt(QStringView text, qsizetype from) {
    qsizetype end = from;
    while (end < text.size() && text[end].isDigit())
        ++end;
    return text.sliced(from, end - from);
}

// Compares two runs of decimal digits by their value, whatever their length.
int CompareDigitRuns(QStringView a, QStringView b) {
    while (a.size() > 1 && a.front() == u'0')
        a = a.sliced(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.sliced(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Orders ttyS2 before ttyS10: runs of digits compare by their value.
bool NaturalLess(const QString &a, const QString &b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const QStringView runA = DigitRunAt(a, i);
            const QStringView runB = DigitRunAt(b, j);
            if (const int order = CompareDigitRuns(runA, runB); order != 0)
                return order < 0;
            i += runA.size();
            j += runB.size();
        } else if (a[i] != b[j]) {
            return a[i] < b[j];
        } else {
            ++i;
            ++j;
        }
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b; // equal by value ("tty01", "tty1"): still a stable order
}

} // namespace

QStringList InNaturalOrder(QStringList names) {
    std::sort(names.begin(), names.end(), NaturalLess);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

int ComPortNumber(const QString &name) {
    if (name.size() < 3)
        return -1;
    qsizetype i = 3;
    while (i < name.size() && (name[i] == u' ' || name[i] == u'\t'))
        ++i;
    double value = 0;
    while (i < name.size() && name[i].isDigit() && name[i].unicode() < 128)
        value = value * 10 + (name[i++].unicode() - u'0');
    if (i < name.size() && name[i] == u'.') {
        double scale = 0.1;
        for (++i; i < name.size() && name[i].isDigit() && name[i].unicode() < 128; ++i) {
            value += (name[i].unicode() - u'0') * scale;
            scale /= 10;
        }
    }
    // The nearest integer, ties to even, as a port number property takes it.
    const double rounded = std::nearbyint(value);
    return rounded >= double(INT_MAX) ? INT_MAX : int(rounded);
}

#ifdef Q_OS_WIN

QStringList Candidates() {
    constexpr int HighestSearchedPort = 36;
    QStringList names;
    for (int n = 1; n <= HighestSearchedPort; ++n)
        names << QStringLiteral("COM%1").arg(n);
    return names;
}

QString DefaultPortName() {
    return QStringLiteral("COM1");
}

QString DeviceFor(const QString &typedName) {
    const int number = ComPortNumber(typedName);
    return number > 0 ? QStringLiteral("COM%1").arg(number) : QString();
}

QString DisplayName(const QString &typedName) {
    return DeviceFor(typedName);
}

bool KnownMissing(const QString &) {
    // A COM port is no file: only opening it tells.
    return false;
}

bool HeldByAnotherProgram(const QString &, QSerialPort::SerialPortError error) {
    // Windows answers "access denied" for a COM port that another program
    // has open; a missing port is "not found".
    return error == QSerialPort::PermissionError;
}

bool MayNotBeOpenedByThisUser(const QString &, QSerialPort::SerialPortError) {
    return false;
}

#else

QStringList Candidates() {
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return InNaturalOrder(names);
}

QString DefaultPortName() {
    return QStringLiteral("ttyS0");
}

QString DeviceFor(const QString &typedName) {
    const QString name = typedName.trimmed();
    // Too short to name a device; the same rule as for COM names.
    if (name.size() < 3)
        return QString();
    return name.startsWith(u'/') ? name : DeviceFolder + name;
}

QString DisplayName(const QString &typedName) {
    const QString device = DeviceFor(typedName);
    return device.startsWith(DeviceFolder) ? device.sliced(DeviceFolder.size()) : device;
}

bool KnownMissing(const QString &device) {
    return !QFileInfo::exists(device);
}

bool HeldByAnotherProgram(const QString &device, QSerialPort::SerialPortError error) {
    // Qt reports a device locked by another program and a device this user
    // may not open alike. A device that exists and that this user may read
    // and write, yet cannot be opened, is held by someone else.
    return error == QSerialPort::PermissionError && QFileInfo::exists(device) &&
           MayReadAndWrite(device);
}

bool MayNotBeOpenedByThisUser(const QString &device, QSerialPort::SerialPortError error) {
    return error == QSerialPort::PermissionError && QFileInfo::exists(device) &&
           !MayReadAndWrite(device);
}

#endif

} // namespace tarvelo::PortNames
