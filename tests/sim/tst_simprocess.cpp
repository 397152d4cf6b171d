// The simulator as the program meets it: a separate process on loopback TCP
// and on a pseudo-terminal.

#include "hextext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

const QByteArray QueryPan = Frame(0x00, 0x00, 0x51, 0x00, 0x00);
const QByteArray PanZero = Hex("FF000059000059");

// Lines the simulator printed about queries of the pan, counting those its
// log had to drop.
qint64 CountPanQueries(const QStringList &lines) {
    static const QRegularExpression dropped(QStringLiteral(" log  (\\d+) lines dropped"));
    qint64 count = 0;
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("query pan")))
            ++count;
        else if (const auto match = dropped.match(line); match.hasMatch())
            count += match.captured(1).toLongLong();
    }
    return count;
}

// Reads a pipe until what came so far satisfies `done`, or the time is up.
template<class Done> QByteArray ReadPipe(int fd, Done done, QByteArray sofar = {}) {
    const QDeadlineTimer deadline(PatienceMs);
    while (!done(sofar) && !deadline.hasExpired()) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, int(deadline.remainingTime())) <= 0)
            continue;
        char chunk[65536];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0)
            sofar.append(chunk, got);
    }
    return sofar;
}

QByteArray ReadPipeUntil(int fd, const QByteArray &part) {
    return ReadPipe(fd, [&part](const QByteArray &sofar) { return sofar.contains(part); });
}

quint16 FreePort() {
    QTcpServer probe;
    if (!probe.listen(Loopback, 0))
        return 0;
    return probe.serverPort();
}

// Reads exactly count bytes from a socket or serial port, or fewer if they
// do not come in time.
QByteArray ReadBytes(QIODevice &device, qsizetype count, int timeoutMs = PatienceMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray bytes = device.read(count);
    while (bytes.size() < count && device.waitForReadyRead(int(deadline.remainingTime())))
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
        const QString line = nextLine([&](const QString &text) { return text.startsWith(prefix); });
        return line.mid(prefix.size());
    }

    // The next line on stdout that contains part, or nothing if none comes.
    QString lineContaining(const QString &part) {
        return nextLine([&](const QString &text) { return text.contains(part); });
    }

    // The whole lines printed since the last look, without waiting.
    QStringList newLines() {
        QStringList lines;
        while (m_process.canReadLine())
            lines << QString::fromUtf8(m_process.readLine()).trimmed();
        return lines;
    }

    QProcess &process() { return m_process; }

private:
    template<typename Match> QString nextLine(Match match) {
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (match(line))
                    return line;
            }
            if (!m_process.waitForReadyRead(PatienceMs))
                return {};
        }
    }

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
    void frameLeftUnfinishedEndsWithItsSession_data();
    void frameLeftUnfinishedEndsWithItsSession();
    void clientThatTakesNoRepliesIsNotReadUntilItDoes();
    void waitingClientPilesNothingUpInTheSimulator();
    void outputNobodyReadsNeverStopsTheDevice_data();
    void outputNobodyReadsNeverStopsTheDevice();
    void listeningBeyondLoopbackNeedsAllowRemote_data();
    void listeningBeyondLoopbackNeedsAllowRemote();
    void snapshotRendersTheWindowOffscreen();
    void listenReadsAnAddressAsTheProgramReadsItsIp_data();
    void listenReadsAnAddressAsTheProgramReadsItsIp();
    void crowdBeyondItsFileDescriptorsNeitherSpinsNorStopsTheDevice();

private:
    // Starts the simulator on a free loopback port.
    bool startSim(SimProcess &sim, const QStringList &extra);
    // Starts it and connects to it.
    bool startOnTcp(SimProcess &sim, QTcpSocket &socket, const QStringList &extra = {});
    bool connectTo(QTcpSocket &socket);
    // One connection, or one opening of the pseudo-terminal at path, that
    // sends bytes and goes away.
    bool sendAndLeave(const QString &path, const QByteArray &bytes);
    QByteArray askOnce(const QString &path, const QByteArray &query);

    quint16 m_port = 0;
};

bool SimProcessTest::startSim(SimProcess &sim, const QStringList &extra) {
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
    return true;
}

bool SimProcessTest::startOnTcp(SimProcess &sim, QTcpSocket &socket, const QStringList &extra) {
    return startSim(sim, extra) && connectTo(socket);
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

bool SimProcessTest::sendAndLeave(const QString &path, const QByteArray &bytes) {
    if (path.isEmpty()) {
        QTcpSocket socket;
        if (!connectTo(socket))
            return false;
        socket.write(bytes);
        socket.disconnectFromHost();
        return socket.state() == QAbstractSocket::UnconnectedState ||
               socket.waitForDisconnected(PatienceMs);
    }
    QSerialPort port(path);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    port.write(bytes);
    const bool written = port.waitForBytesWritten(PatienceMs);
    port.close();
    return written;
}

QByteArray SimProcessTest::askOnce(const QString &path, const QByteArray &query) {
    constexpr int AnswerMs = 1000;
    if (path.isEmpty()) {
        QTcpSocket socket;
        if (!connectTo(socket))
            return {};
        socket.write(query);
        return ReadBytes(socket, 7, AnswerMs);
    }
    QSerialPort port(path);
    if (!port.open(QIODevice::ReadWrite))
        return {};
    port.write(query);
    return ReadBytes(port, 7, AnswerMs);
}

void SimProcessTest::frameLeftUnfinishedEndsWithItsSession_data() {
    QTest::addColumn<bool>("pty");
    QTest::addColumn<QByteArray>("unfinished");
    QTest::addColumn<int>("sessions");
    // Twice FF 00 00 and the next 0xFF add up; so does this set pan 231.30°
    // without its checksum, and it would turn the head.
    for (bool pty : {true, false}) {
        const char *way = pty ? "pseudo-terminal" : "tcp";
        QTest::addRow("%s, a start left twice", way) << pty << Hex("FF0000") << 2;
        QTest::addRow("%s, a set pan without its checksum", way) << pty << Hex("FF00004B5A5A") << 1;
    }
}

void SimProcessTest::frameLeftUnfinishedEndsWithItsSession() {
    QFETCH(bool, pty);
    QFETCH(QByteArray, unfinished);
    QFETCH(int, sessions);
    SimProcess sim;
    QVERIFY(startSim(sim, {QStringLiteral("--pty"), QStringLiteral("--instant")}));
    const QString path = pty ? sim.lineStartingWith(QStringLiteral("PTY ")) : QString();
    QVERIFY(!pty || path.startsWith(QLatin1Char('/')));
    const QString dropped = QStringLiteral("rejected  %1  incomplete frame")
                                .arg(QString::fromLatin1(unfinished.toHex(' ').toUpper()));
    for (int session = 0; session < sessions; ++session) {
        QVERIFY(sendAndLeave(path, unfinished));
        QVERIFY2(!sim.lineContaining(dropped).isEmpty(), qPrintable(dropped));
    }
    // Pan 0: the head has not moved.
    QCOMPARE(askOnce(path, QueryPan), PanZero);
}

void SimProcessTest::clientThatTakesNoRepliesIsNotReadUntilItDoes() {
    SimProcess sim;
    QTcpSocket client;
    QVERIFY(startOnTcp(sim, client, {QStringLiteral("--instant")}));
    client.setReadBufferSize(7); // one reply is taken from the system, no more
    // A small send buffer of its own, so the queries it cannot send stay in
    // sight instead of in the system.
    client.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 8192);
    const QByteArray batch = QueryPan.repeated(10000);
    // Queries are fed until the simulator takes no more: the count of the
    // ones it handled stands still while the client has bytes to send.
    qint64 handled = 0;
    qint64 before = -1;
    for (int round = 0; round < 80 && (handled != before || client.bytesToWrite() == 0); ++round) {
        before = handled;
        if (client.bytesToWrite() < batch.size())
            client.write(batch);
        QTest::qWait(250);
        handled += CountPanQueries(sim.newLines());
    }
    QCOMPARE(handled, before);
    QVERIFY(client.bytesToWrite() > 0);

    // Once it reads, the waiting queries are answered, every one.
    client.write(batch);
    client.setReadBufferSize(0);
    const qint64 answered = handled + 10000;
    QCOMPARE(ReadBytes(client, 7 * answered), PanZero.repeated(answered));
    // A client that leaves with its replies untaken makes room for the next.
    client.abort();
    QCOMPARE(askOnce({}, QueryPan), PanZero);
}

void SimProcessTest::waitingClientPilesNothingUpInTheSimulator() {
    SimProcess sim;
    QTcpSocket served;
    QVERIFY(startOnTcp(sim, served, {QStringLiteral("--instant")}));
    QTcpSocket waiting;
    QVERIFY(connectTo(waiting));
    // It sends as fast as the system takes its bytes, until it is refused.
    qint64 taken = 0;
    connect(&waiting, &QTcpSocket::bytesWritten, this, [&taken](qint64 bytes) { taken += bytes; });
    const QByteArray chunk = QueryPan.repeated(150000);
    const QDeadlineTimer deadline(PatienceMs);
    while (waiting.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (waiting.bytesToWrite() < chunk.size())
            waiting.write(chunk);
        waiting.waitForBytesWritten(10);
    }
    QCOMPARE(waiting.state(), QAbstractSocket::UnconnectedState);
    // What it got away with fits in the system's socket buffers, a few
    // megabytes; nothing of it is answered.
    QVERIFY2(taken < 64 << 20, qPrintable(QString::number(taken)));
    served.write(QueryPan);
    QCOMPARE(ReadBytes(served, 7, 1000), PanZero);
}

void SimProcessTest::outputNobodyReadsNeverStopsTheDevice_data() {
    QTest::addColumn<bool>("readerLeaves");
    QTest::newRow("the reader stops reading") << false;
    QTest::newRow("the reader closes the pipe") << true;
}

void SimProcessTest::outputNobodyReadsNeverStopsTheDevice() {
    QFETCH(bool, readerLeaves);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("stdout"));
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // Read only for the first line and at the end, or closed after the first.
    int output = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(output >= 0);
    const auto closeOutput = qScopeGuard([&output] {
        if (output >= 0)
            ::close(output);
    });

    SimProcess sim;
    sim.process().setStandardOutputFile(fifo);
    // Started as a shell starts it, not with this test's SIGPIPE ignored.
    sim.process().setChildProcessModifier([] { ::signal(SIGPIPE, SIG_DFL); });
    m_port = FreePort();
    QVERIFY(sim.start({QStringLiteral("--listen"), Loopback.toString(), QStringLiteral("--port"),
                       QString::number(m_port), QStringLiteral("--instant")}));
    QByteArray printed = ReadPipeUntil(output, "TCP ");
    if (readerLeaves) {
        ::close(output);
        output = -1;
    }
    QTcpSocket client;
    QVERIFY(connectTo(client));
    constexpr int Rounds = 20;
    constexpr int PerRound = 1000;
    for (int round = 0; round < Rounds; ++round) {
        client.write(QueryPan.repeated(PerRound));
        QCOMPARE(ReadBytes(client, 7 * PerRound), PanZero.repeated(PerRound));
    }
    client.write(QueryPan);
    QCOMPARE(ReadBytes(client, 7, 1000), PanZero);
    if (readerLeaves)
        return;

    // Read at last, the log owns up to every line it dropped. Lines may have
    // been dropped more than once (whenever the log's thread fell behind),
    // so read until every query is accounted for or nothing more comes.
    const qint64 queries = Rounds * PerRound + 1;
    const auto countIn = [](const QByteArray &text) {
        return CountPanQueries(QString::fromUtf8(text).split(QLatin1Char('\n')));
    };
    printed = ReadPipe(
        output, [&](const QByteArray &sofar) { return countIn(sofar) >= queries; }, printed);
    QCOMPARE(countIn(printed), queries);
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

void SimProcessTest::listenReadsAnAddressAsTheProgramReadsItsIp_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("endpoint"); // empty: refused
    // Forms the system's reader takes as 127.0.0.212, which 设备IP refuses
    // (or reads as another machine).
    QTest::newRow("octal part") << QStringLiteral("0177.0.0.212") << QString();
    QTest::newRow("hexadecimal part") << QStringLiteral("0x7f.0.0.212") << QString();
    QTest::newRow("one number") << QStringLiteral("2130706644") << QString();
    QTest::newRow("shorthand") << QStringLiteral("127.1") << QString();
    QTest::newRow("a name") << QStringLiteral("localhost") << QString();
    QTest::newRow("leading zeros are decimal")
        << QStringLiteral("127.0.55.077") << QStringLiteral("127.0.55.77");
}

void SimProcessTest::listenReadsAnAddressAsTheProgramReadsItsIp() {
    QFETCH(QString, text);
    QFETCH(QString, endpoint);
    SimProcess sim;
    QVERIFY(sim.start(
        {QStringLiteral("--listen"), text, QStringLiteral("--port"), QStringLiteral("0")}));
    if (endpoint.isEmpty()) {
        QVERIFY(sim.process().waitForFinished(PatienceMs));
        QCOMPARE(sim.process().exitCode(), 2);
        QVERIFY(sim.process().readAllStandardOutput().isEmpty());
        return;
    }
    QVERIFY(sim.lineStartingWith(QStringLiteral("TCP ")).startsWith(endpoint + u':'));
}

void SimProcessTest::crowdBeyondItsFileDescriptorsNeitherSpinsNorStopsTheDevice() {
    // 64 file descriptors and 200 clients at once: far more than it may hold.
    constexpr int Clients = 200;
    SimProcess sim;
    sim.process().setChildProcessModifier([] {
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    QVERIFY(sim.start({QStringLiteral("--listen"), QStringLiteral("127.0.55.2"),
                       QStringLiteral("--port"), QStringLiteral("0")}));
    const QString endpoint = sim.lineStartingWith(QStringLiteral("TCP 127.0.55.2:"));
    const quint16 port = endpoint.toUShort();
    QVERIFY(port != 0);
    const QString stat = QStringLiteral("/proc/%1/stat").arg(sim.process().processId());
    // User and system time in clock ticks.
    const auto cpuTicks = [&stat] {
        QFile file(stat);
        if (!file.open(QIODevice::ReadOnly))
            return -1LL;
        const QList<QByteArray> fields = file.readAll().split(')').last().split(' ');
        return fields.value(12).toLongLong() + fields.value(13).toLongLong();
    };

    const long long ticksBefore = cpuTicks();
    QElapsedTimer crowd;
    crowd.start();
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    // One after the other, as fast as the system connects them (all at once
    // would only fill the system's queue of connections).
    for (int i = 0; i < Clients; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress(QStringLiteral("127.0.55.2")), port);
        QVERIFY(clients.back()->waitForConnected(PatienceMs));
    }
    // All but the first one served are told goodbye in turn.
    const auto goneCount = [&clients] {
        return std::count_if(clients.begin(), clients.end(), [](const auto &client) {
            return client->state() == QAbstractSocket::UnconnectedState;
        });
    };
    QTRY_COMPARE_WITH_TIMEOUT(goneCount(), qsizetype(Clients - 1), PatienceMs);
    const long long busy = cpuTicks() - ticksBefore;
    const double seconds = double(crowd.elapsed()) / 1000;
    // Spinning on a failed accept keeps a processor busy the whole time;
    // waiting for a client to go leaves it nearly idle.
    QVERIFY2(double(busy) / double(sysconf(_SC_CLK_TCK)) < seconds / 10,
             qPrintable(QStringLiteral("%1 ticks in %2 s").arg(busy).arg(seconds)));

    // The one served is still answered, and the next one after it too.
    QTcpSocket *served = nullptr;
    for (const auto &client : clients) {
        if (client->state() == QAbstractSocket::ConnectedState)
            served = client.get();
    }
    QVERIFY(served);
    served->write(QueryPan);
    QCOMPARE(ReadBytes(*served, 7), PanZero);
    clients.clear();
    QTcpSocket next;
    next.connectToHost(QHostAddress(QStringLiteral("127.0.55.2")), port);
    QVERIFY(next.waitForConnected(PatienceMs));
    next.write(QueryPan);
    QCOMPARE(ReadBytes(next, 7), PanZero);
}

QTEST_GUILESS_MAIN(SimProcessTest)
#include "tst_simprocess.moc"
