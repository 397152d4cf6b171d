#include "link/portidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tarvelo {

namespace {

// The slaves of Unix 98 pseudo-terminals: majors 136 to 143.
constexpr unsigned int PtySlaveMajor = 136;
constexpr unsigned int PtySlaveMajors = 8;

QString SysfsText(const QDir &dir, const QString &name) {
    QFile file(dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed()
                                          : QString();
}

// The USB device above the tty, by its ids and serial number; nothing for a
// device on another bus.
QString UsbAdapter(const QString &sysfsDevice) {
    QDir dir(sysfsDevice);
    while (dir.cdUp() && dir.path().startsWith(QStringLiteral("/sys/devices/"))) {
        if (QFileInfo::exists(dir.filePath(QStringLiteral("idVendor"))))
            return SysfsText(dir, QStringLiteral("idVendor")) + u':' +
                   SysfsText(dir, QStringLiteral("idProduct")) + u' ' +
                   SysfsText(dir, QStringLiteral("serial"));
    }
    return QString();
}

std::optional<PortIdentity> IdentityOfDevice(const QString &device) {
    struct stat node {};
    if (::stat(QFile::encodeName(device).constData(), &node) != 0 || !S_ISCHR(node.st_mode))
        return std::nullopt;
    const unsigned int majorNumber = major(node.st_rdev);
    const unsigned int minorNumber = minor(node.st_rdev);
    PortIdentity identity;
    identity.pseudoTerminal =
        majorNumber >= PtySlaveMajor && majorNumber < PtySlaveMajor + PtySlaveMajors;
    // The kernel's place for the device holds its bus and socket: the same
    // adapter plugged into another USB socket is another place.
    const QString place =
        QFileInfo(QStringLiteral("/sys/dev/char/%1:%2").arg(majorNumber).arg(minorNumber))
            .canonicalFilePath();
    identity.hardware = QStringLiteral("%1:%2 %3 %4")
                            .arg(majorNumber)
                            .arg(minorNumber)
                            .arg(place, UsbAdapter(place));
    return identity;
}

} // namespace

std::optional<PortSighting> SightPort(const QString &name) {
    const QFileInfo info(name);
    // One look while the name is gone (as it is once a second while its
    // link waits for it), not one for each folder of the path resolved.
    if (!info.exists())
        return std::nullopt;
    const QString device = info.canonicalFilePath();
    if (device.isEmpty())
        return std::nullopt;
    const std::optional<PortIdentity> identity = IdentityOfDevice(device);
    if (!identity)
        return std::nullopt;
    return PortSighting{device, info.isSymLink(), *identity};
}

} // namespace tarvelo
