#pragma once

#include <QString>

#include <optional>

namespace tarvelo {

// What tells a serial device from another one that is later given its name:
// where the system says the device sits and what it is (on Linux the
// device's place in sysfs, its USB socket, and the USB ids and serial number
// of the adapter). A pseudo-terminal is never the same one again once it
// has gone: its number goes to whichever program asks next.
struct PortIdentity {
    bool pseudoTerminal = false;
    QString hardware;

    bool operator==(const PortIdentity &) const = default;
};

// What a port name leads to at one moment.
struct PortSighting {
    QString device;        // where the name leads, links followed
    bool viaLink = false;  // the name is a link (a udev or by-id name)
    PortIdentity identity; // of the device it leads to
};

// What the name leads to now; nothing when it leads to no device.
// Platform-specific: portidentity_linux.cpp, portidentity_other.cpp.
std::optional<PortSighting> SightPort(const QString &name);

// Whether a port that was open and went away may be opened again by its
// name now. Only while the name still names the device that was open: a
// link goes wherever it has been pointed anew, and otherwise the device must
// be the same one. A pseudo-terminal named by its number is never opened
// again, as whoever holds that number now is another program.
enum class ReopenVerdict { Open, NotYet, Never };
ReopenVerdict MayReopen(const PortSighting &had, const std::optional<PortSighting> &now);

} // namespace tarvelo
