#include "tools/sim/tcptransport.h"

#include <QTimer>

namespace tarvelo::sim {

namespace {

QString PeerText(const QTcpSocket *socket) {
    return QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
}

} // namespace

TcpTransport::TcpTransport(QObject *parent)
    : SimLink(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &TcpTransport::acceptPending);
}

bool TcpTransport::listen(const QHostAddress &address, quint16 port, QString *error) {
    if (m_server.listen(address, port))
        return true;
    if (error)
        *error = m_server.errorString();
    return false;
}

void TcpTransport::send(const QByteArray &bytes) {
    if (m_client)
        m_client->write(bytes);
}

void TcpTransport::acceptPending() {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (!m_client) {
            serve(socket);
            continue;
        }
        m_waiting.append(socket);
        QTimer::singleShot(WaitingMs, socket, [this, socket] {
            if (m_waiting.removeAll(socket) > 0)
                refuse(socket);
        });
    }
}

void TcpTransport::serve(QTcpSocket *socket) {
    m_client = socket;
    m_clientText = PeerText(socket);
    connect(socket, &QTcpSocket::readyRead, this,
            [this, socket] { emit bytesArrived(socket->readAll()); });
    connect(socket, &QTcpSocket::disconnected, this, &TcpTransport::clientLeft);
    emit peerChanged();
    emit note(QStringLiteral("client %1 connected").arg(m_clientText));
    // A client that waited may have sent frames already.
    if (socket->bytesAvailable() > 0)
        emit bytesArrived(socket->readAll());
}

void TcpTransport::refuse(QTcpSocket *socket) {
    emit note(
        QStringLiteral("client %1 refused: %2 is connected").arg(PeerText(socket), m_clientText));
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}

void TcpTransport::clientLeft() {
    QTcpSocket *socket = m_client;
    if (!socket)
        return;
    m_client = nullptr;
    emit note(QStringLiteral("client %1 disconnected").arg(m_clientText));
    emit peerChanged();
    socket->deleteLater();
    while (!m_waiting.isEmpty() && !m_client) {
        QTcpSocket *next = m_waiting.takeFirst();
        if (next && next->state() == QAbstractSocket::ConnectedState)
            serve(next);
        else if (next)
            next->deleteLater();
    }
}

} // namespace tarvelo::sim
