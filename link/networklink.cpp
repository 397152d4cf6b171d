#include "link/networklink.h"

#include "link/tcpliveness.h"
#include "protocol/texttobyte.h"

#include <QSignalBlocker>
#include <QStringList>

namespace tarvelo {

namespace {

std::optional<quint32> DecimalIpv4(QStringView text) {
    const QList<QStringView> parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QStringView part : parts) {
        const std::optional<quint8> byte = TextToByte(part);
        if (!byte)
            return std::nullopt;
        address = address << 8 | *byte;
    }
    return address;
}

// QHostAddress reads an IPv6 text's dotted tail ("::ffff:1.2.3.4") its own
// way; the address is taken only where that is the decimal reading too.
std::optional<QHostAddress> Ipv6Address(const QString &text) {
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    const QStringView tail = QStringView(text).sliced(text.lastIndexOf(u':') + 1);
    if (!tail.contains(u'.'))
        return address;
    const std::optional<quint32> ipv4 = DecimalIpv4(tail.left(tail.indexOf(u'%')));
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    const quint32 low = quint32(bytes[12]) << 24 | quint32(bytes[13]) << 16 |
                        quint32(bytes[14]) << 8 | quint32(bytes[15]);
    if (!ipv4 || *ipv4 != low)
        return std::nullopt;
    return address;
}

} // namespace

std::optional<QHostAddress> DeviceHostAddress(const QString &host) {
    // QHostAddress would read parts with leading zeros as octal, "0x" parts
    // as hexadecimal and "127.1" as 127.0.0.1: another machine than the one
    // the text shows.
    const QString text = host.trimmed();
    if (text.contains(u':'))
        return Ipv6Address(text);
    if (const std::optional<quint32> ipv4 = DecimalIpv4(text))
        return QHostAddress(*ipv4);
    return std::nullopt;
}

NetworkLink::NetworkLink(QObject *parent)
    : DeviceLink(parent) {
    connect(&m_socket, &QTcpSocket::connected, this, &NetworkLink::onConnected);
    connect(&m_socket, &QTcpSocket::disconnected, this, &NetworkLink::onDisconnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &NetworkLink::onError);
    connect(&m_socket, &QTcpSocket::readyRead, this,
            [this] { emit dataArrived(m_socket.readAll()); });
    m_answerDeadline.setSingleShot(true);
    m_answerDeadline.setInterval(AnswerTimeout);
    connect(&m_answerDeadline, &QTimer::timeout, this, &NetworkLink::giveUpAttempt);
}

void NetworkLink::setAnswerTimeout(std::chrono::milliseconds timeout) {
    m_answerDeadline.setInterval(timeout);
}

bool NetworkLink::connectTo(const QString &host, quint16 port) {
    const std::optional<QHostAddress> address = DeviceHostAddress(host);
    if (!address)
        return false;
    close();
    m_answerDeadline.start();
    m_socket.connectToHost(*address, port);
    return true;
}

void NetworkLink::close() {
    m_established = false;
    m_answerDeadline.stop();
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

bool NetworkLink::peerStillThere() const {
    return isOpen() && !TcpLiveness::PeerHasHungUp(m_socket.socketDescriptor());
}

void NetworkLink::onConnected() {
    m_answerDeadline.stop();
    // Only a connected socket takes the options.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    TcpLiveness::WatchForDeadPeer(m_socket.socketDescriptor());
    m_established = true;
    m_lossError = QAbstractSocket::RemoteHostClosedError;
    emit connected();
}

void NetworkLink::onError(QAbstractSocket::SocketError error) {
    // Errors of an established connection end in its loss (onDisconnected).
    if (m_established) {
        m_lossError = error;
        return;
    }
    if (!m_answerDeadline.isActive())
        return;
    m_answerDeadline.stop();
    emit attemptFailed(error);
}

void NetworkLink::giveUpAttempt() {
    close();
    emit attemptFailed(QAbstractSocket::SocketTimeoutError);
}

void NetworkLink::onDisconnected() {
    if (!m_established)
        return;
    m_established = false;
    emit lost();
}

QString NetworkLink::peerName() const {
    const QHostAddress address = m_socket.peerAddress();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + address.toString() + u']'
                             : address.toString();
    return host + u':' + QString::number(m_socket.peerPort());
}

} // namespace tarvelo
