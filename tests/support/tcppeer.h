#pragma once

// The device's side of a TCP link, on a loopback address of the test's own
// so that test programs can listen on the device port side by side.

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace tarvelo::testing {

class TcpPeer {
public:
    explicit TcpPeer(const QString &address, quint16 port = 4196)
        : m_address(address)
        , m_port(port) {
        m_server.listen(m_address, m_port);
    }

    bool listening() const { return m_server.isListening(); }

    bool waitForClient(int timeoutMs = 5000) {
        if (!m_client && !m_server.waitForNewConnection(timeoutMs))
            return false;
        if (!m_client)
            m_client = m_server.nextPendingConnection();
        return m_client != nullptr;
    }

    // Gathers exactly `count` bytes (fewer if they do not come in time).
    QByteArray read(qsizetype count, int timeoutMs = 3000) {
        if (!waitForClient())
            return {};
        QDeadlineTimer deadline(timeoutMs);
        while (m_pending.size() < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            m_pending += m_client->readAll();
            if (m_pending.size() < count)
                m_client->waitForReadyRead(10);
        }
        const QByteArray taken = m_pending.left(count);
        m_pending.remove(0, taken.size());
        return taken;
    }

    // Everything that arrives within the time (to show that nothing came).
    QByteArray readFor(int ms) {
        if (!m_client)
            return {};
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents();
            m_client->waitForReadyRead(5);
            m_pending += m_client->readAll();
        }
        QByteArray all = m_pending;
        m_pending.clear();
        return all;
    }

    void write(const QByteArray &bytes) {
        if (!waitForClient())
            return;
        m_client->write(bytes);
        m_client->flush();
    }

    // The program's next connection, made after this one ended (the link
    // rebuilt by itself). Only once the program says it is connected: the
    // wait here runs no event loop.
    bool takeNextClient(int timeoutMs = 5000) {
        m_client = nullptr;
        m_pending.clear();
        if (m_server.hasPendingConnections()) {
            m_client = m_server.nextPendingConnection();
            return true;
        }
        return waitForClient(timeoutMs);
    }

    QTcpSocket *client() const { return m_client; }

    // The device goes away: its side closes, and the next connection that
    // comes is the one the peer serves.
    void closeClient() {
        if (!m_client)
            return;
        m_client->close();
        m_client->deleteLater();
        m_client = nullptr;
        m_pending.clear();
    }

    // The device is switched off and on again: while away nothing answers
    // on its address (a connect is refused); back, it listens once more.
    void goAway() {
        closeClient();
        m_server.close();
    }
    bool comeBack() { return m_server.listen(m_address, m_port); }

private:
    QTcpServer m_server;
    QHostAddress m_address;
    quint16 m_port;
    QTcpSocket *m_client = nullptr;
    QByteArray m_pending;
};

} // namespace tarvelo::testing
