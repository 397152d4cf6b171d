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
        // Bounds what a client may pile up here, a waiting one included.
        socket->setReadBufferSize(ReadBufferBytes);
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
    // The system's share of unsent replies stays small too, as a device's
    // would, so a client that does not read is noticed once its own receive
    // buffer is full rather than megabytes later.
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(UnsentBytes));
    connect(socket, &QTcpSocket::readyRead, this, &TcpTransport::readClient);
    connect(socket, &QTcpSocket::bytesWritten, this, &TcpTransport::readClient);
    connect(socket, &QTcpSocket::disconnected, this, &TcpTransport::clientLeft);
    emit peerChanged();
    emit note(QStringLiteral("client %1 connected").arg(m_clientText));
    // A client that waited may have sent frames already.
    readClient();
}

void TcpTransport::readClient() {
    // While replies back up, the client's queries are left unread, in its
    // socket and at most ReadBufferBytes of them here; bytesWritten brings
    // us back once it takes some.
    if (!m_client || m_client->bytesToWrite() >= UnsentBytes)
        return;
    if (m_client->bytesAvailable() > 0)
        emit bytesArrived(m_client->readAll());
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
