#pragma once

#include "protocol/devicelink.h"

#include <QByteArray>
#include <QTcpSocket>

namespace tarvelo {

inline constexpr quint16 DevicePort = 4196;

// The TCP client of the main window; the program is always the client. Each
// delivery of the socket is one chunk (dataArrived); lost() comes when an
// established connection was closed by the device or broke.
class NetworkLink : public DeviceLink {
    Q_OBJECT
public:
    explicit NetworkLink(QObject *parent = nullptr);

    QTcpSocket *socket() { return &m_socket; }

    // Starts a connection to host:port and returns at once. False when the
    // host text is refused at once (empty, not an address). Only address
    // literals are taken, so no name lookup ever happens.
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
