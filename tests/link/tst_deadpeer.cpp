// Devices that go silent or go away, and the pace at which the link is
// rebuilt. A device that vanishes without closing the connection (no FIN,
// no reset, nothing at all) is noticed within half a minute, also while
// frames go out to it; a device away for a while is reached again within
// seconds of its return, however long it was away; a device that takes each
// connection only to drop it is asked again only half a minute later, each
// time. The test program runs in a network namespace of its own, where a
// routing rule can make the device's address swallow everything sent to it,
// as a cable cut beyond a switch does.

#include "link/linkcontroller.h"
#include "link/linkstatus.h"
#include "link/networklink.h"
#include "link/seriallink.h"
#include "link/tcpliveness.h"
#include "netns.h"

#include <QElapsedTimer>
#include <QRegularExpression>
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

QString StatusOf(const LinkController &controller) {
    return LinkStatusText(controller.view().status).whole();
}

// The operator connects to the device; its side of the connection, or
// null when the link did not come up.
QTcpSocket *ConnectTo(QTcpServer &device, LinkController &controller) {
    controller.networkClicked(true);
    controller.press(QString(), DeviceHost);
    if (!device.waitForNewConnection(5000))
        return nullptr;
    QTcpSocket *accepted = device.nextPendingConnection();
    const bool up =
        QTest::qWaitFor([&] { return controller.state() == State::NetworkConnected; }, 5000);
    return up ? accepted : nullptr;
}

} // namespace

class DeadPeerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void aDeviceGoneSilentIsNoticedAndTheLinkComesBackWithIt_data();
    void aDeviceGoneSilentIsNoticedAndTheLinkComesBackWithIt();
    void aDeviceBackAfterAnOutageIsReachedWithinSecondsOfItsReturn_data();
    void aDeviceBackAfterAnOutageIsReachedWithinSecondsOfItsReturn();
    void aDeviceThatDropsEachConnectionAtOnceIsAskedAgainOnlyAfterHalfAMinute();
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
    QSignalSpy errors(&controller, &LinkController::errorOccurred);
    QTcpSocket *first = ConnectTo(device, controller);
    QVERIFY(first);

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
        statuses << StatusOf(controller);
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
    QCOMPARE(errors, (QList<QVariantList>{{QVariant::fromValue(LinkError::NoAnswer), DeviceHost}}));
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

void DeadPeerTest::aDeviceBackAfterAnOutageIsReachedWithinSecondsOfItsReturn_data() {
    QTest::addColumn<bool>("silent"); // the attempts are refused, or go unanswered
    QTest::newRow("refused while away") << false;
    QTest::newRow("silent while away") << true;
}

void DeadPeerTest::aDeviceBackAfterAnOutageIsReachedWithinSecondsOfItsReturn() {
    QFETCH(bool, silent);
    QTcpServer device;
    QVERIFY(device.listen(QHostAddress(DeviceHost), DevicePort));
    SerialLink serial;
    NetworkLink network;
    LinkController controller(serial, network);
    QSignalSpy lost(&controller, &LinkController::linkLost);
    QSignalSpy restored(&controller, &LinkController::linkRestored);
    QTcpSocket *first = ConnectTo(device, controller);
    QVERIFY(first);

    // The device server goes away, and with it its listener.
    device.close();
    first->close();
    QVERIFY(lost.wait(5000));
    if (silent)
        QCOMPARE(SilenceAddress(DeviceHost, true), QString());
    // Long enough for growing pauses to have grown well past five seconds.
    QTest::qWait(20000);
    QCOMPARE(controller.state(), State::NetworkRebuilding);
    const QString whileAway = StatusOf(controller);

    QElapsedTimer back;
    back.start();
    QVERIFY(device.listen(QHostAddress(DeviceHost), DevicePort));
    if (silent)
        QCOMPARE(SilenceAddress(DeviceHost, false), QString());
    QVERIFY(restored.wait(40000));
    qInfo("back after %lld ms", back.elapsed());
    QVERIFY2(back.elapsed() < 5000, qPrintable(QString::number(back.elapsed())));
    // Meanwhile the status said when the next attempt comes.
    static const QRegularExpression waiting(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(DeviceHost) +
                                            QStringLiteral(" 中断，\\d\\d:\\d\\d:\\d\\d 重连")));
    QVERIFY2(waiting.match(whileAway).hasMatch(), qPrintable(whileAway));
    QCOMPARE(StatusOf(controller), QStringLiteral("已连接到 : ") + DeviceHost);
}

void DeadPeerTest::aDeviceThatDropsEachConnectionAtOnceIsAskedAgainOnlyAfterHalfAMinute() {
    QTcpServer device;
    QVERIFY(device.listen(QHostAddress(DeviceHost), DevicePort));
    QElapsedTimer clock;
    clock.start();
    QList<qint64> accepted;
    connect(&device, &QTcpServer::newConnection, this, [&] {
        accepted << clock.elapsed();
        device.nextPendingConnection()->close();
    });
    SerialLink serial;
    NetworkLink network;
    LinkController controller(serial, network);
    // How far ahead the status put the next attempt, each time it said.
    QList<qint64> saidAhead;
    connect(&controller, &LinkController::viewChanged, this, [&](const LinkView &view) {
        if (view.status.nextTry.isValid())
            saidAhead << QDateTime::currentDateTime().msecsTo(view.status.nextTry);
    });
    controller.networkClicked(true);
    controller.press(QString(), DeviceHost);
    QVERIFY(QTest::qWaitFor([&] { return accepted.size() >= 4; }, 90000));
    controller.press(QString(), DeviceHost);

    qInfo("accepted at %s ms", qPrintable([&] {
              QStringList times;
              for (const qint64 at : accepted)
                  times << QString::number(at);
              return times.join(u' ');
          }()));
    // The operator's link is lost and tried again at once; each link made
    // again only to be dropped waits half a minute or a little more, and
    // the status says so.
    QVERIFY2(accepted[1] - accepted[0] < 1000, qPrintable(QString::number(accepted[1])));
    for (qsizetype i = 2; i < accepted.size(); ++i)
        QVERIFY2(accepted[i] - accepted[i - 1] >= 30000, qPrintable(QString::number(i)));
    QVERIFY(saidAhead.size() >= 2);
    for (const qint64 ahead : saidAhead)
        QVERIFY2(ahead >= 29900 && ahead <= 33000, qPrintable(QString::number(ahead)));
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
