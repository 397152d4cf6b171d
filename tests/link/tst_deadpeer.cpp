// A device that goes silent without closing the connection: no FIN, no
// reset, nothing at all. The test program runs in a network namespace of
// its own, where a routing rule can make one loopback address swallow
// everything sent to it, as a cable cut beyond a switch does.

#include "link/linkcontroller.h"
#include "link/linkstatus.h"
#include "link/networklink.h"
#include "link/seriallink.h"
#include "link/tcpliveness.h"
#include "netns.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace tarvelo;
using namespace tarvelo::testing;
using State = LinkController::State;

namespace {

const QString DeviceHost = QStringLiteral("127.0.20.10");

// Set by main before anything else runs.
QString g_whyNoNamespace;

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
    QCOMPARE(PrepareLoopback(), QString());
}

// A case that failed half-way leaves the address silent otherwise.
void DeadPeerTest::cleanup() {
    if (g_whyNoNamespace.isEmpty())
        SilenceAddress(DeviceHost, false);
}

void DeadPeerTest::aDeviceGoneSilentIsNoticedAndTheLinkComesBackWithIt_data() {
    // The seconds after the silence began at which a frame goes out.
    QTest::addColumn<QList<int>>("framesAt");
    QList<int> everySecond;
    for (int second = 1; second < 30; ++second)
        everySecond << second;
    QTest::newRow("idle link") << QList<int>{};
    QTest::newRow("frames going out") << everySecond;
    // A frame into probes already under way.
    QTest::newRow("one frame after 1 s") << QList<int>{1};
    QTest::newRow("one frame after 11 s") << QList<int>{11};
    QTest::newRow("one frame after 17 s") << QList<int>{17};
}

void DeadPeerTest::aDeviceGoneSilentIsNoticedAndTheLinkComesBackWithIt() {
    QFETCH(QList<int>, framesAt);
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

    // The device falls silent. Frames go out at their seconds; until the
    // loss is noticed the status says the link is up.
    QCOMPARE(SilenceAddress(DeviceHost, true), QString());
    QElapsedTimer silence;
    silence.start();
    QStringList statuses;
    QTimer seconds;
    int secondsSilent = 0;
    connect(&seconds, &QTimer::timeout, [&] {
        ++secondsSilent;
        if (controller.state() != State::NetworkConnected)
            return;
        statuses << LinkStatusText(controller.view().status).whole();
        if (framesAt.contains(secondsSilent))
            network.send(lampOn);
    });
    seconds.start(1000);
    const qint64 limit = std::chrono::milliseconds(TcpLiveness::DeadPeerNoticed).count();
    QVERIFY(lost.wait(int(limit)));
    const qint64 noticed = silence.elapsed();
    seconds.stop();
    qInfo("noticed after %lld ms", noticed);
    QVERIFY2(noticed < limit, qPrintable(QString::number(noticed)));
    QCOMPARE(controller.state(), State::NetworkRebuilding);
    QCOMPARE(lost, (QList<QVariantList>{{DeviceHost}}));
    QCOMPARE(statuses, QStringList(statuses.size(), QStringLiteral("已连接到 : ") + DeviceHost));

    // The device answers again: the link is made again and takes frames.
    QCOMPARE(SilenceAddress(DeviceHost, false), QString());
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
    // Before any thread exists.
    g_whyNoNamespace = EnterNetworkNamespaceOfItsOwn();
    QCoreApplication app(argc, argv);
    DeadPeerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_deadpeer.moc"
