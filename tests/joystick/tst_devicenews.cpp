// The news of an input device as the system gives it, on a node of a
// pseudo-terminal in place of an event node: a wake-up per report, none
// while the device is still, and an end when the node goes.

#include "pty.h"

#include "joystick/devicenews.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarvelo;

class DeviceNewsTest : public QObject {
    Q_OBJECT
private slots:
    void onlyTheSystemsInputNodesAreWatched_data();
    void onlyTheSystemsInputNodesAreWatched();
    void eachReportWakesOnceAndAStillDeviceNever();
    void nodeThatGoesEndsTheWatchOnce();
    void nodeThatCannotBeOpenedIsNoWatch();
};

void DeviceNewsTest::onlyTheSystemsInputNodesAreWatched_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("watched");
    QTest::newRow("event node") << "/dev/input/event5" << true;
    QTest::newRow("classic joystick node") << "/dev/input/js0" << true;
    QTest::newRow("none (SDL's virtual devices)") << QString() << false;
    QTest::newRow("hidraw") << "/dev/hidraw3" << false;
    QTest::newRow("a name, not a path") << "input/event5" << false;
}

void DeviceNewsTest::onlyTheSystemsInputNodesAreWatched() {
    QFETCH(QString, path);
    QFETCH(bool, watched);
    QCOMPARE(DeviceNews::offersNews(path), watched);
}

void DeviceNewsTest::eachReportWakesOnceAndAStillDeviceNever() {
    PtyPair node;
    QVERIFY(node.ok());
    DeviceNews news;
    QSignalSpy spy(&news, &DeviceNews::news);
    QVERIFY(news.watch(node.slavePath()));
    QVERIFY(news.watching());

    // Still: no wake-up at all.
    QTest::qWait(100);
    QCOMPARE(spy.count(), 0);

    // A report, the size of a few input events: one wake-up, and what it
    // said is taken, so that it does not wake again.
    QVERIFY(node.writeMaster(QByteArray(72, '\x01')));
    QVERIFY(spy.wait(2000));
    QTest::qWait(100);
    QCOMPARE(spy.count(), 1);

    QVERIFY(node.writeMaster(QByteArray(24, '\x02')));
    QVERIFY(spy.wait(2000));
    QCOMPARE(spy.count(), 2);

    news.stop();
    QVERIFY(!news.watching());
    QVERIFY(node.writeMaster(QByteArray(24, '\x03')));
    QTest::qWait(100);
    QCOMPARE(spy.count(), 2);
}

void DeviceNewsTest::nodeThatGoesEndsTheWatchOnce() {
    PtyPair node;
    QVERIFY(node.ok());
    DeviceNews news;
    QSignalSpy ended(&news, &DeviceNews::ended);
    QSignalSpy told(&news, &DeviceNews::news);
    QVERIFY(news.watch(node.slavePath()));

    node.closeMaster(); // as the device is pulled out
    QVERIFY(ended.wait(2000));
    QVERIFY(!news.watching());
    // A node that stays readable for ever would wake the program on and on.
    QTest::qWait(100);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(told.count(), 0);
}

void DeviceNewsTest::nodeThatCannotBeOpenedIsNoWatch() {
    DeviceNews news;
    QVERIFY(!news.watch(QStringLiteral("/dev/input/no-such-node")));
    QVERIFY(!news.watching());
}

QTEST_GUILESS_MAIN(DeviceNewsTest)
#include "tst_devicenews.moc"
