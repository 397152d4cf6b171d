#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

namespace tarvelo {

// What the status line says about the link, as values: what happened, why,
// and with whom. The link controller keeps the one current status; the
// words for the operator are built from it by LinkStatusText alone.
struct LinkStatus {
    Q_GADGET
public:
    // Why a link could not be made, or why it went: what the code decides on.
    enum class Error {
        None,
        NoPortChosen,      // the port name is empty
        PortNameInvalid,   // a name that cannot name a port
        PortMissing,       // no device by that name
        PortBusy,          // another program holds the port
        PortNotAllowed,    // this user may not open the port
        NotASerialPort,    // the device is no serial port (or refuses its settings)
        PortFailed,        // the open port failed underneath (adapter pulled out, far end gone)
        PortGone,          // a pseudo-terminal that went away: its number is never opened again
        NoHost,            // the host text is empty
        HostInvalid,       // a host text that is no address
        Refused,           // nothing listens on the device port
        Unreachable,       // no route to the device
        NoAnswer,          // no answer to the connect in time, or the device fell silent
        ClosedByDevice,    // the device closed or reset the connection
        NetworkNotAllowed, // the system refuses this program the network
        NetworkFailed,     // any other network failure
    };
    Q_ENUM(Error)

    enum class Kind {
        SerialReady,    // the serial transport is chosen
        NetworkReady,   // the network transport is chosen
        PortOpened,     // the port is open, at lineSettings
        PortClosed,     // the operator took the serial link down
        ConnectedTo,    // the TCP connection is up
        NetworkDown,    // the operator took the network link down
        DeviceChanged,  // a device number was chosen on the network
        ConnectFailed,  // the operator's connect failed: error says why
        PortLost,       // the open port went away and is opened again (error PortGone: never)
        ConnectionLost, // the connection went away and is made again, next at nextTry
    };
    Q_ENUM(Kind)

    Kind kind = Kind::SerialReady;
    Error error = Error::None;
    // The port or the host as the operator gave it.
    QString peer;
    QString lineSettings;
    // ConnectionLost: when the next attempt begins; not valid while one is
    // under way.
    QDateTime nextTry;

    bool operator==(const LinkStatus &) const = default;
};

using LinkError = LinkStatus::Error;

// A status text in three parts, so that a box too narrow for it can shorten
// the peer (an address, a port name) and keep in view what is said of it.
struct StatusText {
    QString before;
    QString peer;
    QString after;

    QString whole() const { return before + peer + after; }
};

// The status line's words, the peer first or early: the one place where
// the link's texts are built.
StatusText LinkStatusText(const LinkStatus &status);

} // namespace tarvelo
