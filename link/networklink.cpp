#include "link/networklink.h"

#include <QHostAddress>
#include <QSignalBlocker>

namespace tarvelo {

NetworkLink::NetworkLink(QObject *parent)
    : DeviceLink(parent) {
    connect(&m_socket, &QTcpSocket::connected, this, &NetworkLink::onConnected);
    connect(&m_socket, &QTcpSocket::disconnected, this, &NetworkLink::onDisconnected);
    connect(&m_socket, &QTcpSocket::readyRead, this,
            [this] { emit dataArrived(m_socket.readAll()); });
}

bool NetworkLink::connectTo(const QString &host, quint16 port) {
    QHostAddress address;
    if (!address.setAddress(host))
        return false;
    close();
    m_socket.connectToHost(address, port);
    return true;
}

void NetworkLink::close() {
    m_established = false;
    const QSignalBlocker quiet(m_socket);
    m_socket.abort();
}

bool NetworkLink::isOpen() const {
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

bool NetworkLink::send(const QByteArray &bytes) {
    if (!isOpen())
        return false;
    if (m_socket.write(bytes) != bytes.size())
        return false;
    // Hand the bytes to the system now rather than on the next return to
    // the event loop, so each send goes out on its own.
    m_socket.flush();
    return true;
}

void NetworkLink::onConnected() {
    // Only a connected socket takes the option.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_established = true;
    emit connected();
}

void NetworkLink::onDisconnected() {
    if (!m_established)
        return;
    m_established = false;
    emit lost();
}

} // namespace tarvelo
