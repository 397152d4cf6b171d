#pragma once

#include "tools/sim/simlink.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace tarvelo::sim {

// The device's TCP port: one client at a time. A client that comes while
// another is connected waits a moment, since the first one may just be
// leaving (a program that reconnects often comes back before its old
// connection's end has been read); if the first one stays, the newcomer is
// told goodbye and the first keeps its connection. At most WaitingClients
// wait at a time; any more are told goodbye at once. A client that goes
// silent without a goodbye is noticed as the program notices a silent
// device (TcpLiveness) and let go, so that the next one is served.
//
// At most HeldClients connections are open at a time, the one served and
// those waiting or being told goodbye; more wait in the system's queue until
// one of them has gone, so that a crowd of clients never exhausts the file
// descriptors and a refused accept never repeats at once.
//
// A client holds at most ReadBufferBytes of what it sent and
// UnsentBytes (plus one read's replies) of replies here; beyond that its
// bytes wait in the system's socket buffers. A client that does not take its
// replies is not read until it does, as a device that is not listened to
// stops listening.
class TcpTransport : public SimLink {
    Q_OBJECT

public:
    static constexpr int WaitingMs = 500;
    static constexpr int WaitingClients = 4;
    static constexpr qint64 ReadBufferBytes = 4096;
    static constexpr qint64 UnsentBytes = 4096;
    static constexpr int HeldClients = 24;
    // How long accepting rests after a connection could not be accepted.
    static constexpr int AcceptPauseMs = 200;

    explicit TcpTransport(QObject *parent = nullptr);
    ~TcpTransport() override;

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    QHostAddress address() const { return m_server.serverAddress(); }
    quint16 port() const { return m_server.serverPort(); }

    QString name() const override { return QStringLiteral("tcp"); }
    void send(const QByteArray &bytes) override;

private:
    void acceptPending();
    void hold(QTcpSocket *socket);
    void released();
    void acceptFailed();
    void serve(QTcpSocket *socket);
    void readClient();
    void refuse(QTcpSocket *socket);
    void clientFailed(QTcpSocket *socket, QAbstractSocket::SocketError error);
    void clientLeft();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QString m_clientText; // its address, kept for the log after it has gone
    QList<QPointer<QTcpSocket>> m_waiting;
    int m_held = 0;         // connections open now
    bool m_resting = false; // accepting rests after a failure
};

} // namespace tarvelo::sim
