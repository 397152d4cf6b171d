#pragma once

#include "protocol/devicelink.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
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
// established connection was closed by the device, broke, or the device
// stopped answering (TcpLiveness).
class NetworkLink : public DeviceLink {
    Q_OBJECT
public:
    // An attempt that has no answer by then is given up (attemptFailed with
    // QAbstractSocket::SocketTimeoutError), so that the operator's connect
    // to a silent address says so within three seconds.
    static constexpr std::chrono::milliseconds AnswerTimeout{2500};

    explicit NetworkLink(QObject *parent = nullptr);

    // For the attempts that start from now on.
    void setAnswerTimeout(std::chrono::milliseconds timeout);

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
    // Connected, and no close or reset of the device waits unread.
    bool peerStillThere() const override;
    // The device as host:port ([host]:port for IPv6), as the journal names it.
    QString peerName() const;
    // What ended the last established connection: the device's close or
    // reset (RemoteHostClosedError), its silence (SocketTimeoutError), or
    // another failure of the network.
    QAbstractSocket::SocketError lossError() const { return m_lossError; }

signals:
    void connected();
    // The attempt of connectTo ended without a connection: refused,
    // unreachable, no answer in time.
    void attemptFailed(QAbstractSocket::SocketError error);

private:
    void onConnected();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void giveUpAttempt();

    QTcpSocket m_socket;
    QTimer m_answerDeadline;
    bool m_established = false;
    QAbstractSocket::SocketError m_lossError = QAbstractSocket::UnknownSocketError;
};

} // namespace tarvelo
