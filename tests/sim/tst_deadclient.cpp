// The simulator's client goes silent without closing its connection (the
// program's machine switched off, a cable cut beyond a switch): no FIN, no
// reset, nothing. The test program runs in a network namespace of its own,
// where a routing rule makes the client's address swallow everything sent
// to it; the program that comes back from another address must be served.

#include "hextext.h"
#include "link/tcpliveness.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>

#include <sched.h>

using tarvelo::testing::Hex;

namespace {

const QString SimHost = QStringLiteral("127.105.0.1");
const QString SilentClient = QStringLiteral("127.105.0.2");
const QString NextClient = QStringLiteral("127.105.0.3");
constexpr quint16 DevicePort = 4196;
const QByteArray QueryPan = Hex("FF000051000051");
const QByteArray PanZero = Hex("FF000059000059");

// Empty when it ran, else what it said.
QString Ip(const QStringList &arguments) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    if (!ip.waitForFinished(5000))
        return QStringLiteral("ip did not run: ") + ip.errorString();
    if (ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0)
        return QString::fromLocal8Bit(ip.readAllStandardError()).trimmed();
    return QString();
}

// Set by main before anything else runs.
QString g_whyNoNamespace;

// A client from `from` that asks the pan angle; the answer, or nothing when
// it was told goodbye or no answer came in time.
QByteArray AskPanFrom(const QString &from, QTcpSocket &socket, int timeoutMs) {
    if (!socket.bind(QHostAddress(from)))
        return {};
    socket.connectToHost(QHostAddress(SimHost), DevicePort);
    if (!socket.waitForConnected(timeoutMs))
        return {};
    socket.write(QueryPan);
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray answer;
    while (answer.size() < PanZero.size() && socket.state() == QAbstractSocket::ConnectedState &&
           socket.waitForReadyRead(int(deadline.remainingTime())))
        answer += socket.readAll();
    return answer;
}

} // namespace

class DeadClientTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void clientGoneSilentIsLetGoAndTheNextOneServed();
};

void DeadClientTest::initTestCase() {
    if (!g_whyNoNamespace.isEmpty())
        QSKIP(qPrintable(g_whyNoNamespace));
    // The rule for the silent address must come before the local table,
    // which holds the rule of the lowest number.
    QCOMPARE(Ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                 QStringLiteral("up")}),
             QString());
    QCOMPARE(Ip({QStringLiteral("rule"), QStringLiteral("add"), QStringLiteral("pref"),
                 QStringLiteral("1"), QStringLiteral("lookup"), QStringLiteral("local")}),
             QString());
    QCOMPARE(Ip({QStringLiteral("rule"), QStringLiteral("del"), QStringLiteral("pref"),
                 QStringLiteral("0")}),
             QString());
}

void DeadClientTest::clientGoneSilentIsLetGoAndTheNextOneServed() {
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(TARVELO_SIM_EXECUTABLE),
              {QStringLiteral("--listen"), SimHost, QStringLiteral("--instant")});
    QVERIFY(sim.waitForStarted());
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    QVERIFY(sim.readLine().startsWith("TCP " + SimHost.toLatin1()));

    QTcpSocket silent;
    QCOMPARE(AskPanFrom(SilentClient, silent, 5000), PanZero);
    // Everything to the client is swallowed from now on.
    QCOMPARE(
        Ip({QStringLiteral("rule"), QStringLiteral("add"), QStringLiteral("pref"),
            QStringLiteral("0"), QStringLiteral("to"), SilentClient, QStringLiteral("blackhole")}),
        QString());

    // The program comes back from another address and tries again once a
    // second, as it does after a lost link, until it is answered.
    const auto margin = std::chrono::seconds(10);
    const QDeadlineTimer deadline(tarvelo::TcpLiveness::DeadPeerNoticed + margin);
    QByteArray answer;
    int tries = 0;
    while (answer != PanZero && !deadline.hasExpired()) {
        QTcpSocket next;
        answer = AskPanFrom(NextClient, next, 2000);
        ++tries;
        if (answer != PanZero)
            QTest::qWait(1000);
    }
    QVERIFY2(answer == PanZero, qPrintable(QStringLiteral("not served in %1 tries").arg(tries)));
    const QByteArray log = sim.readAll();
    QVERIFY2(log.contains("client " + SilentClient.toLatin1()), log.constData());
    sim.terminate();
    QVERIFY(sim.waitForFinished());
}

int main(int argc, char *argv[]) {
    // Before any thread exists; the rules made here vanish with the process.
    if (unshare(CLONE_NEWNET) != 0)
        g_whyNoNamespace = QStringLiteral("no network namespace of its own (needs root): ") +
                           QString::fromLocal8Bit(strerror(errno));
    QCoreApplication app(argc, argv);
    DeadClientTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_deadclient.moc"
