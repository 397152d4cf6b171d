/*
 * Drives a NetworkLink over real loopback TCP and checks what it reports through its signals and
 * its socket. init() starts a listening QTcpServer and a fresh link before each test or data row,
 * and cleanup() drops both afterwards. A typical test attaches a QSignalSpy, calls connectTo(),
 * lets the spy's wait() run the event loop until the signal comes, then takes the device's end
 * from acceptDevice(). Spies must exist before the action they observe, since they record only
 * later emissions.
 */
#include "link/networklink.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace tarvelo;

namespace {

// This test program's own loopback address, so that other test programs
// can listen on the device port at the same time.
const QString DeviceHost = QStringLiteral("127.0.0.3");
// A loopback address where nothing listens: connections are refused.
const QString SilentHost = QStringLiteral("127.0.0.33");

} // namespace

class NetworkLinkTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hostTextsThatAreNoAddressAreRefusedAtOnce_data();
    void hostTextsThatAreNoAddressAreRefusedAtOnce();
    void hostTextsReadAsTheAddressTheyShow_data();
    void hostTextsReadAsTheAddressTheyShow();
    void leadingZerosReachTheMachineTheTextShows();
    void connectReturnsAtOnceAndReportsTheConnection();
    void bytesPassUnchangedInBothDirections();
    void closeIsQuietInEveryState_data();
    void closeIsQuietInEveryState();
    void deviceClosingAnEstablishedConnectionIsALoss();
    void aConnectionThatNeverCameIsNoLoss();
    void aNewConnectReplacesAnAttemptUnderWay();

private:
    // The device's side: the server and the connection it accepted.
    QTcpSocket *acceptDevice();

    // Parent of the sockets acceptDevice() hands out, so no test deletes them and their pointers
    // end with the server.
    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<NetworkLink> m_link;
};

// If listening fails, QVERIFY2 returns before m_link is made; Qt Test then skips the test body, so
// no test meets a null link.
void NetworkLinkTest::init() {
    m_server = std::make_unique<QTcpServer>();
    QVERIFY2(m_server->listen(QHostAddress(DeviceHost), DevicePort),
             qPrintable(m_server->errorString()));
    m_link = std::make_unique<NetworkLink>();
}

void NetworkLinkTest::cleanup() {
    m_link.reset();
    m_server.reset();
}

// Pending connections are checked first because the event loop run by connected.wait() may already
// have taken the connection in; waitForNewConnection() would then wait for another one. Gives
// nullptr when none comes within 5 seconds.
QTcpSocket *NetworkLinkTest::acceptDevice() {
    if (!m_server->hasPendingConnections() && !m_server->waitForNewConnection(5000))
        return nullptr;
    return m_server->nextPendingConnection();
}

void NetworkLinkTest::hostTextsThatAreNoAddressAreRefusedAtOnce_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("a name would need a lookup") << "localhost";
    QTest::newRow("word") << "device";
    QTest::newRow("part above 255") << "192.168.1.256";
    QTest::newRow("five parts") << "10.1.2.3.4";
    QTest::newRow("trailing dot") << "10.1.2.";
    QTest::newRow("port in the text") << "127.0.0.3:4196";
    QTest::newRow("shorthand of two parts") << "127.1";
    QTest::newRow("shorthand of three parts") << "127.0.3";
    QTest::newRow("one 32-bit number") << "2130706435";
    QTest::newRow("hexadecimal part") << "0x7f.0.0.3";
}

void NetworkLinkTest::hostTextsThatAreNoAddressAreRefusedAtOnce() {
    QFETCH(QString, host);
    // A lookup would move the socket to HostLookupState, which this spy would record even if the
    // state were back to unconnected by the time it is read.
    QSignalSpy stateChanges(m_link->socket(), &QAbstractSocket::stateChanged);
    QVERIFY(!m_link->connectTo(host));
    QCOMPARE(m_link->socket()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(stateChanges.count(), 0); // no lookup was started
}

void NetworkLinkTest::hostTextsReadAsTheAddressTheyShow_data() {
    // Texts only: nothing connects to these addresses.
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("address");
    QTest::newRow("leading zeros are decimal") << "127.0.0.077"
                                               << "127.0.0.77";
    QTest::newRow("leading zero in the first part") << "010.0.0.1"
                                                    << "10.0.0.1";
    QTest::newRow("zeros on every part") << "010.001.002.020"
                                         << "10.1.2.20";
    QTest::newRow("plain") << "192.168.1.200"
                           << "192.168.1.200";
    QTest::newRow("blanks around it") << " 192.168.1.200 "
                                      << "192.168.1.200";
    QTest::newRow("IPv6") << "::1"
                          << "::1";
    QTest::newRow("IPv6 with a dotted tail") << "::ffff:10.0.0.1"
                                             << "::ffff:10.0.0.1";
}

void NetworkLinkTest::hostTextsReadAsTheAddressTheyShow() {
    QFETCH(QString, host);
    QFETCH(QString, address);
    // The expected side is an optional that holds an address, so a refused text fails here too.
    // The address column has no leading zeros, which keeps QHostAddress's own reading of them out
    // of the result.
    QCOMPARE(DeviceHostAddress(host), std::optional<QHostAddress>(QHostAddress(address)));
}

void NetworkLinkTest::leadingZerosReachTheMachineTheTextShows() {
    // Read as octal, 127.0.0.077 would be 127.0.0.63.
    QTcpServer shown;
    // Listens where an octal reading would lead, so a wrong connection would succeed and show up
    // here instead of merely being refused.
    QTcpServer octal;
    QVERIFY(shown.listen(QHostAddress(QStringLiteral("127.0.0.77")), DevicePort));
    QVERIFY(octal.listen(QHostAddress(QStringLiteral("127.0.0.63")), DevicePort));
    QSignalSpy connected(m_link.get(), &NetworkLink::connected);
    QVERIFY(m_link->connectTo(QStringLiteral("127.0.0.077")));
    QVERIFY(connected.wait(5000));
    QCOMPARE(m_link->socket()->peerAddress(), QHostAddress(QStringLiteral("127.0.0.77")));
    QVERIFY(shown.hasPendingConnections() || shown.waitForNewConnection(5000));
    QVERIFY(!octal.hasPendingConnections());
}

void NetworkLinkTest::connectReturnsAtOnceAndReportsTheConnection() {
    QSignalSpy connected(m_link.get(), &NetworkLink::connected);
    QVERIFY(m_link->connectTo(DeviceHost));
    QCOMPARE(connected.count(), 0); // reported later, from the event loop
    QVERIFY(connected.wait(5000));
    QVERIFY(m_link->isOpen());
    QCOMPARE(m_link->socket()->peerAddress(), QHostAddress(DeviceHost));
    QCOMPARE(m_link->socket()->peerPort(), DevicePort);
    // LowDelayOption turns off Nagle's algorithm, which could hold back small writes until earlier
    // ones are acknowledged.
    QCOMPARE(m_link->socket()->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    QVERIFY(acceptDevice());
}

void NetworkLinkTest::bytesPassUnchangedInBothDirections() {
    QSignalSpy connected(m_link.get(), &NetworkLink::connected);
    QVERIFY(m_link->connectTo(DeviceHost));
    QVERIFY(connected.wait(5000));
    QTcpSocket *device = acceptDevice();
    QVERIFY(device);

    const QByteArray frame = QByteArray::fromHex("ff010007000500");
    for (char byte : frame) // one byte per send, as frames go out
        QVERIFY(m_link->send(QByteArray(1, byte)));
    QByteArray atDevice;
    // TCP keeps no send boundaries: the seven bytes may come in one chunk or several, so they are
    // gathered until complete. waitForReadyRead() blocks without running the event loop, so send()
    // cannot count on the loop to push its bytes out.
    while (atDevice.size() < frame.size() && device->waitForReadyRead(5000))
        atDevice += device->readAll();
    QCOMPARE(atDevice, frame);

    QByteArray atProgram;
    connect(m_link.get(), &NetworkLink::dataArrived, this,
            [&](const QByteArray &chunk) { atProgram += chunk; });
    QSignalSpy arrived(m_link.get(), &NetworkLink::dataArrived);
    const QByteArray reply = QByteArray::fromHex("ff01005904d2300d0a00");
    device->write(reply);
    device->flush();
    // The body is empty because the lambda gathers the chunks while wait() runs the event loop. A
    // wait of 5 seconds without data ends the loop, and the comparison below then fails.
    while (atProgram.size() < reply.size() && arrived.wait(5000)) {
    }
    QCOMPARE(atProgram, reply);
}

void NetworkLinkTest::closeIsQuietInEveryState_data() {
    QTest::addColumn<QString>("phase");
    QTest::newRow("never used") << "unused";
    QTest::newRow("connecting") << "connecting";
    QTest::newRow("connected") << "connected";
    QTest::newRow("refused earlier") << "refused";
    QTest::newRow("closed already") << "closed";
}

void NetworkLinkTest::closeIsQuietInEveryState() {
    QFETCH(QString, phase);
    QTcpSocket *device = nullptr;
    if (phase == u"connecting") {
        // No wait here: the event loop has not run yet, so close() comes before the connection
        // could be reported.
        QVERIFY(m_link->connectTo(DeviceHost));
    } else if (phase == u"connected" || phase == u"closed") {
        QSignalSpy connected(m_link.get(), &NetworkLink::connected);
        QVERIFY(m_link->connectTo(DeviceHost));
        QVERIFY(connected.wait(5000));
        device = acceptDevice();
        QVERIFY(device);
        if (phase == u"closed")
            m_link->close();
    } else if (phase == u"refused") {
        // Watched on the socket, since the link itself reports nothing for a refused connection.
        QSignalSpy failed(m_link->socket(), &QAbstractSocket::errorOccurred);
        QVERIFY(m_link->connectTo(SilentHost));
        QVERIFY(failed.wait(5000));
    }

    QSignalSpy lost(m_link.get(), &NetworkLink::lost);
    QSignalSpy connected(m_link.get(), &NetworkLink::connected);
    // The socket must stay silent too, even where close() takes it from ConnectedState to
    // UnconnectedState.
    QSignalSpy socketStates(m_link->socket(), &QAbstractSocket::stateChanged);
    QSignalSpy socketClosed(m_link->socket(), &QAbstractSocket::disconnected);
    m_link->close();
    // Checked before the event loop runs again: close() has to finish the job itself and may not
    // leave the socket in ClosingState.
    QCOMPARE(m_link->socket()->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!m_link->isOpen());
    QVERIFY(!m_link->send("x"));

    // Let everything that was under way come in: none of it reaches anyone.
    if (device)
        QTRY_COMPARE(device->state(), QAbstractSocket::UnconnectedState);
    QCoreApplication::processEvents();
    QCOMPARE(lost.count(), 0);
    QCOMPARE(connected.count(), 0);
    QCOMPARE(socketStates.count(), 0);
    QCOMPARE(socketClosed.count(), 0);
}

void NetworkLinkTest::deviceClosingAnEstablishedConnectionIsALoss() {
    QSignalSpy connected(m_link.get(), &NetworkLink::connected);
    QVERIFY(m_link->connectTo(DeviceHost));
    QVERIFY(connected.wait(5000));
    QTcpSocket *device = acceptDevice();
    QVERIFY(device);

    QSignalSpy arrived(m_link.get(), &NetworkLink::dataArrived);
    QSignalSpy lost(m_link.get(), &NetworkLink::lost);
    device->write("bye");
    device->flush();
    device->close();
    QVERIFY(lost.wait(5000));
    QCOMPARE(lost.count(), 1);
    QVERIFY(!m_link->isOpen());
    // What the device said before it left still arrived, and first.
    QVERIFY(!arrived.isEmpty());
    QCOMPARE(arrived.constFirst().at(0).toByteArray(), QByteArray("bye"));

    // The link can connect again.
    QVERIFY(m_link->connectTo(DeviceHost));
    // wait() needs a new emission, so the first connection's entry in the spy does not satisfy it.
    QVERIFY(connected.wait(5000));
}

void NetworkLinkTest::aConnectionThatNeverCameIsNoLoss() {
    QSignalSpy lost(m_link.get(), &NetworkLink::lost);
    QSignalSpy connected(m_link.get(), &NetworkLink::connected);
    QSignalSpy failed(m_link->socket(), &QAbstractSocket::errorOccurred);
    QVERIFY(m_link->connectTo(SilentHost));
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.constFirst().at(0).value<QAbstractSocket::SocketError>(),
             QAbstractSocket::ConnectionRefusedError);
    QCoreApplication::processEvents();
    QCOMPARE(lost.count(), 0);
    QCOMPARE(connected.count(), 0);
}

// A QAbstractSocket that is already connecting ignores a further connectToHost() with a warning,
// so the link has to drop the first attempt. The count of 1 and the peer address show that only
// the second one came through.
void NetworkLinkTest::aNewConnectReplacesAnAttemptUnderWay() {
    QSignalSpy connected(m_link.get(), &NetworkLink::connected);
    QVERIFY(m_link->connectTo(SilentHost));
    QVERIFY(m_link->connectTo(DeviceHost));
    QVERIFY(connected.wait(5000));
    QCOMPARE(connected.count(), 1);
    QCOMPARE(m_link->socket()->peerAddress(), QHostAddress(DeviceHost));
}

QTEST_GUILESS_MAIN(NetworkLinkTest)
#include "tst_networklink.moc"
