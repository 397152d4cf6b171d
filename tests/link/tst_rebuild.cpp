// A lost TCP link rebuilt at the program's own pace: a device that is away
// for a while is reached again within seconds of its return, however long
// it was away, and a device that takes each connection only to drop it is
// not knocked at without pause. In a network namespace of its own, where a
// routing rule can make the device's address swallow the attempts.

#include "link/linkcontroller.h"
#include "link/linkstatus.h"
#include "link/networklink.h"
#include "link/seriallink.h"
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

const QString DeviceHost = QStringLiteral("127.103.0.5");

// Set by main before anything else runs.
QString g_whyNoNamespace;

QString StatusOf(const LinkController &controller) {
    return LinkStatusText(controller.view().status).whole();
}

} // namespace

class RebuildTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void aDeviceBackAfterAnOutageIsReachedWithinSecondsOfItsReturn_data();
    void aDeviceBackAfterAnOutageIsReachedWithinSecondsOfItsReturn();
    void aDeviceThatDropsEachConnectionAtOnceIsAskedAgainHalfAMinuteApart();
};

void RebuildTest::initTestCase() {
    if (!g_whyNoNamespace.isEmpty())
        QSKIP(qPrintable(g_whyNoNamespace));
    QCOMPARE(PrepareLoopback(), QString());
}

void RebuildTest::cleanup() {
    if (g_whyNoNamespace.isEmpty())
        SilenceAddress(DeviceHost, false);
}

void RebuildTest::aDeviceBackAfterAnOutageIsReachedWithinSecondsOfItsReturn_data() {
    QTest::addColumn<bool>("silent"); // the attempts are refused, or go unanswered
    QTest::newRow("refused while away") << false;
    QTest::newRow("silent while away") << true;
}

void RebuildTest::aDeviceBackAfterAnOutageIsReachedWithinSecondsOfItsReturn() {
    QFETCH(bool, silent);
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

    // The device server goes away, and with it its listener.
    device.close();
    first->close();
    QVERIFY(lost.wait(5000));
    if (silent)
        QCOMPARE(SilenceAddress(DeviceHost, true), QString());
    // Long enough for growing pauses to have grown well past five seconds.
    QTest::qWait(20000);
    QCOMPARE(controller.state(), State::NetworkRebuilding);
    // Meanwhile the status says when the next attempt comes.
    static const QRegularExpression waiting(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(DeviceHost) +
                                            QStringLiteral(" 中断，(\\d\\d:\\d\\d:\\d\\d) 重连")));
    QTRY_VERIFY2(waiting.match(StatusOf(controller)).hasMatch(), qPrintable(StatusOf(controller)));

    QElapsedTimer back;
    back.start();
    QVERIFY(device.listen(QHostAddress(DeviceHost), DevicePort));
    if (silent)
        QCOMPARE(SilenceAddress(DeviceHost, false), QString());
    QVERIFY(restored.wait(10000));
    qInfo("back after %lld ms", back.elapsed());
    QVERIFY2(back.elapsed() < 5000, qPrintable(QString::number(back.elapsed())));
    QCOMPARE(StatusOf(controller), QStringLiteral("已连接到 : ") + DeviceHost);
}

void RebuildTest::aDeviceThatDropsEachConnectionAtOnceIsAskedAgainHalfAMinuteApart() {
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
    QDateTime waitingUntil;
    QDateTime saidAt;
    connect(&controller, &LinkController::viewChanged, this, [&](const LinkView &view) {
        if (waitingUntil.isNull() && view.status.nextTry.isValid()) {
            waitingUntil = view.status.nextTry;
            saidAt = QDateTime::currentDateTime();
        }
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
    // again only to be dropped waits half a minute before the next.
    for (qsizetype i = 2; i < accepted.size(); ++i)
        QVERIFY2(accepted[i] - accepted[i - 1] >= 30000, qPrintable(QString::number(i)));
    QVERIFY(saidAt.secsTo(waitingUntil) >= 29);
}

int main(int argc, char *argv[]) {
    // Before any thread exists.
    g_whyNoNamespace = EnterNetworkNamespaceOfItsOwn();
    QCoreApplication app(argc, argv);
    RebuildTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rebuild.moc"
