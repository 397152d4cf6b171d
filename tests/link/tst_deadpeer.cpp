// A device that goes silent without closing the connection: no FIN, no
// reset, nothing at all. The test program runs in a network namespace of
// its own, where a routing rule can make one loopback address swallow
// everything sent to it, as a cable cut beyond a switch does.

#include "link/linkcontroller.h"
#include "link/networklink.h"
#include "link/seriallink.h"
#include "link/tcpliveness.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <sched.h>

using namespace tarvelo;
using State = LinkController::State;

namespace {

const QString DeviceHost = QStringLiteral("127.0.20.10");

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

QString RuleFor(const QString &host, const char *verb) {
    return Ip({QStringLiteral("rule"), QString::fromLatin1(verb), QStringLiteral("pref"),
               QStringLiteral("0"), QStringLiteral("to"), host, QStringLiteral("blackhole")});
}

} // namespace

class DeadPeerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void aDeviceGoneSilentIsNoticedAndTheLinkComesBackWithIt_data();
    void aDeviceGoneSilentIsNoticedAndTheLinkComesBackWithIt();
};

void DeadPeerTest::initTestCase() {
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

// A case that failed half-way leaves the address silent otherwise.
void DeadPeerTest::cleanup() {
    if (g_whyNoNamespace.isEmpty())
        RuleFor(DeviceHost, "del");
}

void DeadPeerTest::aDeviceGoneSilentIsNoticedAndTheLinkComesBackWithIt_data() {
    QTest::addColumn<bool>("sending");
    QTest::newRow("idle link") << false;
    QTest::newRow("frames going out") << true;
}

void DeadPeerTest::aDeviceGoneSilentIsNoticedAndTheLinkComesBackWithIt() {
    QFETCH(bool, sending);
    QTcpServer device;
    QVERIFY(device.listen(QHostAddress(DeviceHost), DevicePort));
    SerialLink serial;
    NetworkLink network;
    LinkController controller(serial, network);
    QSignalSpy lost(&controller, &LinkController::linkLost);
    QSignalSpy restored(&controller, &LinkController::linkRestored);
    controller.networkClicked(true);
    controller.press(QString(), DeviceHost);
    QVERIFY(device.waitForNewConnection(5000));
    QTcpSocket *first = device.nextPendingConnection();
    QTRY_COMPARE(controller.state(), State::NetworkConnected);

    const QByteArray lampOn("\xFF\x01\x00\x09\x00\x02\x0C", 7);
    QVERIFY(network.send(lampOn));
    QVERIFY(first->waitForReadyRead(5000));
    QCOMPARE(first->readAll(), lampOn);

    // The device falls silent. Frames keep going out, or nothing does.
    QCOMPARE(RuleFor(DeviceHost, "add"), QString());
    QTimer frames;
    connect(&frames, &QTimer::timeout, [&] { network.send(lampOn); });
    if (sending)
        frames.start(1000);
    QVERIFY(lost.wait(int(std::chrono::milliseconds(TcpLiveness::DeadPeerNoticed).count())));
    frames.stop();
    QCOMPARE(controller.state(), State::NetworkRebuilding);
    QCOMPARE(lost, (QList<QVariantList>{{DeviceHost}}));

    // The device answers again: the link is made again and takes frames.
    QCOMPARE(RuleFor(DeviceHost, "del"), QString());
    QVERIFY(restored.wait(20000));
    QCOMPARE(controller.state(), State::NetworkConnected);
    QTcpSocket *second = device.nextPendingConnection();
    QVERIFY(second);
    QVERIFY(network.send(lampOn));
    QVERIFY(second->waitForReadyRead(5000));
    QCOMPARE(second->readAll(), lampOn);
    QCOMPARE(lost.count(), 1);
}

int main(int argc, char *argv[]) {
    // Before any thread exists; the rules made here vanish with the process.
    if (unshare(CLONE_NEWNET) != 0)
        g_whyNoNamespace = QStringLiteral("no network namespace of its own (needs root): ") +
                           QString::fromLocal8Bit(strerror(errno));
    QCoreApplication app(argc, argv);
    DeadPeerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_deadpeer.moc"
