#include "link/portidentity.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace tarvelo {

// Where the system lists the port (Windows, macOS): what it says of the
// adapter. Pseudo-terminals are not listed; they are known by their names.
std::optional<PortSighting> SightPort(const QString &name) {
    const QFileInfo info(name);
    const bool viaLink = info.isSymLink();
    const QString device = viaLink ? info.canonicalFilePath() : name;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts()) {
        if (port.portName() != device && port.systemLocation() != device)
            continue;
        const QString hardware = QStringLiteral("%1 %2:%3 %4")
                                     .arg(port.systemLocation())
                                     .arg(port.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                                     .arg(port.productIdentifier(), 4, 16, QLatin1Char('0'))
                                     .arg(port.serialNumber());
        return PortSighting{device, viaLink, {false, hardware}};
    }
#ifndef Q_OS_WIN
    if (QFileInfo::exists(device)) {
        const bool terminal = device.startsWith(QStringLiteral("/dev/pts/")) ||
                              device.startsWith(QStringLiteral("/dev/ttys"));
        return PortSighting{device, viaLink, {terminal, device}};
    }
#endif
    return std::nullopt;
}

} // namespace tarvelo
