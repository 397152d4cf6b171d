// The simulator as the program meets it: a separate process on loopback TCP
// and on a pseudo-terminal.

#include "hextext.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using tarvelo::testing::Hex;

namespace {

// Only a guard against a hung simulator; nothing is measured.
constexpr int PatienceMs = 10000;
const QHostAddress Loopback(QStringLiteral("127.0.0.5"));

QByteArray Frame(quint8 address, quint8 cmd1, quint8 cmd2, quint8 data1, quint8 data2) {
    QByteArray frame;
    for (quint8 byte : {quint8(0xFF), address, cmd1, cmd2, data1, data2})
        frame.append(char(byte));
    frame.append(char((address + cmd1 + cmd2 + data1 + data2) & 0xFF));
    return frame;
}

quint16 FreePort() {
    QTcpServer probe;
    if (!probe.listen(Loopback, 0))
        return 0;
    return probe.serverPort();
}

// Reads exactly count bytes from a socket or serial port, or fewer if the
// device goes quiet for too long.
QByteArray ReadBytes(QIODevice &device, qsizetype count) {
    QByteArray bytes = device.read(count);
    while (bytes.size() < count && device.waitForReadyRead(PatienceMs))
        bytes += device.read(count - bytes.size());
    return bytes;
}

class SimProcess {
public:
    ~SimProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(PatienceMs))
                m_process.kill();
        }
    }

    bool start(const QStringList &arguments) {
        m_process.start(QStringLiteral(TARVELO_SIM_EXECUTABLE), arguments);
        return m_process.waitForStarted(PatienceMs);
    }

    // The next line on stdout that starts with prefix, without the prefix.
    QString lineStartingWith(const QString &prefix) {
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line.mid(prefix.size());
            }
            if (!m_process.waitForReadyRead(PatienceMs))
                return {};
        }
    }

    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

} // namespace

class SimProcessTest : public QObject {
    Q_OBJECT

private slots:
    void headTurnsToASetPanAngleAndReportsIt();
    void rejectedFramesAreNeverAnswered();
    void clientsMayComeAndGoButOnlyOneIsServed();
    void pseudoTerminalServesThroughReopening();
    void listeningBeyondLoopbackNeedsAllowRemote_data();
    void listeningBeyondLoopbackNeedsAllowRemote();
    void snapshotRendersTheWindowOffscreen();

private:
    // Starts the simulator on a free loopback port and connects to it.
    bool startOnTcp(SimProcess &sim, QTcpSocket &socket, const QStringList &extra = {});
    bool connectTo(QTcpSocket &socket);

    quint16 m_port = 0;
};

bool SimProcessTest::startOnTcp(SimProcess &sim, QTcpSocket &socket, const QStringList &extra) {
    m_port = FreePort();
    const QStringList arguments = QStringList{QStringLiteral("--listen"), Loopback.toString(),
                                              QStringLiteral("--port"), QString::number(m_port)} +
                                  extra;
    if (!sim.start(arguments))
        return false;
    const QString endpoint = sim.lineStartingWith(QStringLiteral("TCP "));
    if (endpoint != QStringLiteral("%1:%2").arg(Loopback.toString()).arg(m_port)) {
        qWarning() << "endpoint line" << endpoint;
        return false;
    }
    return connectTo(socket);
}

bool SimProcessTest::connectTo(QTcpSocket &socket) {
    socket.connectToHost(Loopback, m_port);
    return socket.waitForConnected(PatienceMs);
}

void SimProcessTest::headTurnsToASetPanAngleAndReportsIt() {
    SimProcess sim;
    QTcpSocket socket;
    QVERIFY(startOnTcp(sim, socket, {QStringLiteral("--address"), QStringLiteral("1")}));
    socket.write(Frame(0x01, 0x00, 0x4B, 0x23, 0x28)); // pan 90.00

    // The head turns at its own pace; ask until it has arrived.
    QByteArray reply;
    for (int attempt = 0; attempt < 200 && reply != Hex("FF0100592328A5"); ++attempt) {
        socket.write(Frame(0x01, 0x00, 0x51, 0x00, 0x00));
        reply = ReadBytes(socket, 7);
        QCOMPARE(reply.size(), 7);
        QCOMPARE(reply.left(4), Hex("FF010059"));
        QCOMPARE(quint8(reply[6]),
                 quint8((0x01 + 0x59 + quint8(reply[4]) + quint8(reply[5])) & 0xFF));
        if (reply != Hex("FF0100592328A5"))
            QTest::qWait(50);
    }
    QCOMPARE(reply, Hex("FF0100592328A5"));
}

void SimProcessTest::rejectedFramesAreNeverAnswered() {
    SimProcess sim;
    QTcpSocket socket;
    QVERIFY(startOnTcp(sim, socket, {QStringLiteral("--instant")}));
    QByteArray stream;
    stream += Hex("FF0000510000FF");                           // query with a bad checksum
    stream += Frame(0x01, 0x00, 0x51, 0x00, 0x00);             // query for another device
    stream += Hex("123456");                                   // noise
    stream += Frame(0x00, 0x00, 0x53, 0x00, 0x01);             // not a command
    stream += Frame(0x00, 0x00, 0x4D, 0x0A, 0x0D);             // tilt 25.73
    stream += Hex("FF") + Frame(0x00, 0x00, 0x53, 0x00, 0x00); // stray FF, query tilt
    stream += Frame(0x00, 0x00, 0x51, 0x00, 0x00);             // query pan
    // One byte per write, as the program sends on the network.
    for (char byte : stream) {
        socket.write(&byte, 1);
        socket.flush();
    }
    // Any answer to a rejected frame would come before these two.
    QCOMPARE(ReadBytes(socket, 14), Hex("FF00005B0A0D72") + Hex("FF000059000059"));
}

void SimProcessTest::clientsMayComeAndGoButOnlyOneIsServed() {
    SimProcess sim;
    QTcpSocket first;
    QVERIFY(startOnTcp(sim, first, {QStringLiteral("--instant")}));
    const QByteArray queryTilt = Frame(0x00, 0x00, 0x53, 0x00, 0x00);
    const QByteArray tiltReply = Hex("FF00005B2328A6");
    QTcpSocket second;
    QSignalSpy secondClosed(&second, &QTcpSocket::disconnected);
    QVERIFY(connectTo(second));
    second.write(queryTilt);
    QVERIFY(secondClosed.wait(PatienceMs));
    QCOMPARE(second.bytesAvailable(), 0);

    first.write(queryTilt);
    QCOMPARE(ReadBytes(first, 7), tiltReply);
    first.write(Frame(0x00, 0x00, 0x4D, 0x11, 0x94).left(3)); // leaves inside a frame
    first.flush();
    first.disconnectFromHost();

    QTcpSocket third;
    QVERIFY(connectTo(third));
    third.write(queryTilt);
    QCOMPARE(ReadBytes(third, 7), tiltReply);
}

void SimProcessTest::pseudoTerminalServesThroughReopening() {
    SimProcess sim;
    QVERIFY(
        sim.start({QStringLiteral("--no-tcp"), QStringLiteral("--pty"), QStringLiteral("--instant"),
                   QStringLiteral("--address"), QStringLiteral("7")}));
    const QString path = sim.lineStartingWith(QStringLiteral("PTY "));
    QVERIFY2(path.startsWith(QLatin1Char('/')), qPrintable(path));

    // Tilt 25.73° is 0A 0D: a line feed and a carriage return that must pass as they are.
    const QByteArray setTilt = Frame(0x07, 0x00, 0x4D, 0x0A, 0x0D);
    const QByteArray queryTilt = Frame(0x07, 0x00, 0x53, 0x00, 0x00);
    const QByteArray reply = Hex("FF07005B0A0D79");
    for (int opening = 0; opening < 2; ++opening) {
        QSerialPort port(path);
        port.setBaudRate(QSerialPort::Baud9600);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        if (opening == 0)
            port.write(setTilt);
        port.write(queryTilt);
        QCOMPARE(ReadBytes(port, 7), reply);
        port.close();
    }
}

void SimProcessTest::listeningBeyondLoopbackNeedsAllowRemote_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("private network") << QStringLiteral("192.168.1.20");
    QTest::newRow("all addresses") << QStringLiteral("0.0.0.0");
    QTest::newRow("all IPv6 addresses") << QStringLiteral("::");
}

void SimProcessTest::listeningBeyondLoopbackNeedsAllowRemote() {
    QFETCH(QString, address);
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--listen"), address}));
    QVERIFY(sim.process().waitForFinished(PatienceMs));
    QCOMPARE(sim.process().exitCode(), 2);
    QVERIFY(sim.process().readAllStandardOutput().isEmpty());
    QVERIFY(sim.process().readAllStandardError().contains("--allow-remote"));
}

void SimProcessTest::snapshotRendersTheWindowOffscreen() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("sim.png"));
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--no-tcp"), QStringLiteral("--snapshot"), file}));
    QVERIFY(sim.process().waitForFinished(PatienceMs));
    QCOMPARE(sim.process().exitCode(), 0);
    const QImage picture(file);
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() >= 320 && picture.height() >= 240);
}

QTEST_GUILESS_MAIN(SimProcessTest)
#include "tst_simprocess.moc"
