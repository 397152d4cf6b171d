#include "tools/sim/tcptransport.h"

#include "link/tcpliveness.h"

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
    connect(&m_server, &QTcpServer::acceptError, this, &TcpTransport::acceptFailed);
    // The server stops accepting while a few connections wait for us.
    m_server.setMaxPendingConnections(4);
}

TcpTransport::~TcpTransport() {
    // The server's sockets go with it, after the members they would reach.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
        socket->disconnect(this);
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
    // Beyond HeldClients the connections wait in the server, and beyond
    // that in the system's queue, until one of ours has gone.
    while (m_held < HeldClients && m_server.hasPendingConnections()) {
        QTcpSocket *socket = m_server.nextPendingConnection();
        hold(socket);
        // Bounds what a client may pile up here, a waiting one included.
        socket->setReadBufferSize(ReadBufferBytes);
        if (!m_client) {
            serve(socket);
            continue;
        }
        // A crowd is no client coming back: beyond a few, goodbye at once.
        if (m_waiting.size() >= WaitingClients) {
            refuse(socket);
            continue;
        }
        m_waiting.append(socket);
        QTimer::singleShot(WaitingMs, socket, [this, socket] {
            if (m_waiting.removeAll(socket) > 0)
                refuse(socket);
        });
    }
}

void TcpTransport::hold(QTcpSocket *socket) {
    ++m_held;
    connect(socket, &QObject::destroyed, this, &TcpTransport::released);
}

void TcpTransport::released() {
    --m_held;
    if (!m_resting)
        acceptPending();
}

// Out of file descriptors (or another resource) the connection stays
// queued and the listening socket readable: the server has paused, and
// goes on after a moment instead of failing again at once.
void TcpTransport::acceptFailed() {
    m_server.pauseAccepting();
    if (m_resting)
        return;
    m_resting = true;
    emit note(QStringLiteral("cannot accept a client (%1); trying again in %2 ms")
                  .arg(m_server.errorString())
                  .arg(AcceptPauseMs));
    QTimer::singleShot(AcceptPauseMs, this, [this] {
        m_resting = false;
        m_server.resumeAccepting();
        acceptPending();
    });
}

void TcpTransport::serve(QTcpSocket *socket) {
    m_client = socket;
    m_clientText = PeerText(socket);
    // The system's share of unsent replies stays small too, as a device's
    // would, so a client that does not read is noticed once its own receive
    // buffer is full rather than megabytes later.
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(UnsentBytes));
    // A client gone silent (switched off, its cable cut) never says goodbye;
    // the same probes that let the program notice a silent device let the
    // device notice it, and the next client is served.
    const bool watched = TcpLiveness::WatchForDeadPeer(socket->socketDescriptor());
    connect(socket, &QTcpSocket::readyRead, this, &TcpTransport::readClient);
    connect(socket, &QTcpSocket::bytesWritten, this, &TcpTransport::readClient);
    connect(socket, &QTcpSocket::disconnected, this, &TcpTransport::clientLeft);
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError error) { clientFailed(socket, error); });
    emit peerChanged();
    emit note(QStringLiteral("client %1 connected").arg(m_clientText));
    if (!watched)
        emit note(QStringLiteral("client %1: a silent end of it cannot be noticed here")
                      .arg(m_clientText));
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

// A connection the system gave up (probes or data left unanswered) ends
// with an error; a socket that has not said disconnected by then is let go.
void TcpTransport::clientFailed(QTcpSocket *socket, QAbstractSocket::SocketError error) {
    if (socket != m_client || error == QAbstractSocket::RemoteHostClosedError)
        return;
    emit note(QStringLiteral("client %1 lost: %2").arg(m_clientText, m_client->errorString()));
    if (m_client->state() != QAbstractSocket::UnconnectedState)
        m_client->abort();
    clientLeft();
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
