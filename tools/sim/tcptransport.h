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
// told goodbye and the first keeps its connection.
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
    static constexpr qint64 ReadBufferBytes = 4096;
    static constexpr qint64 UnsentBytes = 4096;

    explicit TcpTransport(QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    QHostAddress address() const { return m_server.serverAddress(); }
    quint16 port() const { return m_server.serverPort(); }

    QString name() const override { return QStringLiteral("tcp"); }
    void send(const QByteArray &bytes) override;

private:
    void acceptPending();
    void serve(QTcpSocket *socket);
    void readClient();
    void refuse(QTcpSocket *socket);
    void clientLeft();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QString m_clientText; // its address, kept for the log after it has gone
    QList<QPointer<QTcpSocket>> m_waiting;
};

} // namespace tarvelo::sim
