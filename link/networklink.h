#pragma once

#include "protocol/devicelink.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

#include <optional>

namespace tarvelo {

inline constexpr quint16 DevicePort = 4196;

// The device's address as the host text reads to the operator: an IPv4
// address as exactly four dotted decimal parts from 0 to 255, leading zeros
// decimal too ("127.0.0.077" is 127.0.0.77), or an IPv6 address; blanks
// around it are ignored. Nothing for any other text, shorthand ("127.1"),
// octal and hexadecimal forms included, and names, which would need a lookup.
std::optional<QHostAddress> DeviceHostAddress(const QString &host);

// The TCP client of the main window; the program is always the client. Each
// delivery of the socket is one chunk (dataArrived); lost() comes when an
// established connection was closed by the device or broke.
class NetworkLink : public DeviceLink {
    Q_OBJECT
public:
    explicit NetworkLink(QObject *parent = nullptr);

    QTcpSocket *socket() { return &m_socket; }

    // Starts a connection to host:port and returns at once. False when the
    // host text is refused at once: not a DeviceHostAddress.
    bool connectTo(const QString &host, quint16 port = DevicePort);
    // Closes in any state, without waiting and without signals.
    void close() override;
    // Connected, not merely connecting.
    bool isOpen() const override;
    // The frame leaves at once (no Nagle delay).
    bool send(const QByteArray &bytes) override;

signals:
    void connected();

private:
    void onConnected();
    void onDisconnected();

    QTcpSocket m_socket;
    bool m_established = false;
};

} // namespace tarvelo
