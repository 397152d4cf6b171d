#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>

namespace tarvelo {

inline constexpr quint16 DevicePort = 4196;

// The TCP client of the main window; the program is always the client.
class NetworkLink : public QObject {
    Q_OBJECT
public:
    explicit NetworkLink(QObject *parent = nullptr);

    QTcpSocket *socket() { return &m_socket; }

    // Starts a connection to host:port and returns at once. False when the
    // host text is refused at once (empty, not an address). Only address
    // literals are taken, so no name lookup ever happens.
    bool connectTo(const QString &host, quint16 port = DevicePort);
    // Closes in any state, without waiting and without signals.
    void close();
    bool isConnected() const;
    // The frame leaves at once (no Nagle delay).
    bool send(const QByteArray &bytes);

signals:
    void connected();
    void dataArrived(const QByteArray &chunk);
    // An established connection was closed by the device or broke.
    void lost();

private:
    void onConnected();
    void onDisconnected();

    QTcpSocket m_socket;
    bool m_established = false;
};

} // namespace tarvelo
