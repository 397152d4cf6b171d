// The real program against the real simulated head, over TCP and over a
// pseudo-terminal: what the operator does reaches the head, and what the
// head answers reaches the log.

#include "appfixture.h"
#include "linkhelpers.h"
#include "schedulehelpers.h"
#include "simprocess.h"

#include "protocol/commlog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

struct Angles {
    double pan = -1;
    double tilt = -1;
};

// 位置查询 with the real timers; the angles as the log shows them.
Angles queryAngles(AppFixture &app) {
    app.window->commLog().clear();
    app.child<QPushButton>(QStringLiteral("查询位置"))->click();
    static const QRegularExpression pan(QStringLiteral("<--水平角度：([0-9.]+) °"));
    static const QRegularExpression tilt(QStringLiteral("<--垂直角度：([0-9.]+) °"));
    Angles angles;
    QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired() && (angles.pan < 0 || angles.tilt < 0)) {
        QTest::qWait(5);
        const QString log = app.window->commLog().text();
        if (const auto m = pan.match(log); m.hasMatch())
            angles.pan = m.captured(1).toDouble();
        if (const auto m = tilt.match(log); m.hasMatch())
            angles.tilt = m.captured(1).toDouble();
    }
    return angles;
}

void sendAngles(AppFixture &app, const QString &pan, const QString &tilt) {
    app.child<QLineEdit>(QStringLiteral("水平角度"))->setText(pan);
    app.child<QLineEdit>(QStringLiteral("垂直角度"))->setText(tilt);
    app.child<QPushButton>(QStringLiteral("确认发送角度"))->click();
}

// Starts the simulated head on its own loopback address and connects the
// window to it over the network.
struct NetworkSession {
    explicit NetworkSession(const QString &host, QStringList options = {})
        : sim(QStringList{QStringLiteral("--listen"), host} + options) {
        QVERIFY(!sim.waitForLine(QStringLiteral("^TCP ")).isEmpty());
        app.child<QCheckBox>(QStringLiteral("网络"))->click();
        app.child<QLineEdit>(QStringLiteral("设备IP"))->setText(host);
        pressConnect(app);
        QTRY_COMPARE(caption(app), DisconnectCaption);
    }
    SimProcess sim;
    AppFixture app;
};

void click(AppFixture &app, const char *name) {
    app.child<QPushButton>(QString::fromUtf8(name))->click();
}

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void holdingADirectionMovesTheHeadAndLettingGoStopsIt();
    void typedAnglesAreReachedAndReadBack();
    void presetSetThenCalledBringsTheHeadBack();
    void lampAndCruiseReachTheHead();
    void framesForAnotherAddressAreIgnoredByTheHead();
    void scheduledActionsReachTheHeadAtTheArmedSecond();
    void serialLineCarriesCommandsAndReplies();
};

void EndToEndTest::holdingADirectionMovesTheHeadAndLettingGoStopsIt() {
    NetworkSession session(QStringLiteral("127.0.5.1"));
    auto &[sim, app] = session;

    const Angles start = queryAngles(app);
    QVERIFY(start.pan >= 0);
    auto *right = app.child<QPushButton>(QStringLiteral("右"));
    QTest::mousePress(right, Qt::LeftButton);
    QVERIFY(!sim.waitForLine("move: pan right").isEmpty());
    QTest::qWait(300);
    QTest::mouseRelease(right, Qt::LeftButton);
    QVERIFY(!sim.waitForLine("stop: head holds").isEmpty());

    const Angles moved = queryAngles(app);
    QVERIFY2(moved.pan > start.pan + 5, qPrintable(QString::number(moved.pan)));
    QCOMPARE(moved.tilt, start.tilt); // a pure pan move
    QTest::qWait(200);
    QCOMPARE(queryAngles(app).pan, moved.pan); // it stopped
}

void EndToEndTest::typedAnglesAreReachedAndReadBack() {
    NetworkSession session(QStringLiteral("127.0.5.2"), {"--instant"});
    auto &[sim, app] = session;

    sendAngles(app, QStringLiteral("123.45"), QStringLiteral("45"));
    QVERIFY(!sim.waitForLine("set tilt position").isEmpty());
    const Angles read = queryAngles(app);
    QCOMPARE(read.pan, 123.45);
    QCOMPARE(read.tilt, 45.0);
}

void EndToEndTest::presetSetThenCalledBringsTheHeadBack() {
    NetworkSession session(QStringLiteral("127.0.5.3"), {"--instant"});
    auto &[sim, app] = session;

    sendAngles(app, QStringLiteral("10"), QStringLiteral("20"));
    QVERIFY(!sim.waitForLine("set tilt position").isEmpty());
    app.child<QComboBox>(QStringLiteral("预置位"))->setEditText(QStringLiteral("05"));
    click(app, "设置");
    QVERIFY(!sim.waitForLine("set preset 5").isEmpty());
    sendAngles(app, QStringLiteral("200"), QStringLiteral("100"));
    QVERIFY(!sim.waitForLine("set tilt position").isEmpty());
    click(app, "调用");
    QVERIFY(!sim.waitForLine("call preset 5").isEmpty());
    const Angles back = queryAngles(app);
    QCOMPARE(back.pan, 10.0);
    QCOMPARE(back.tilt, 20.0);
}

void EndToEndTest::lampAndCruiseReachTheHead() {
    NetworkSession session(QStringLiteral("127.0.5.4"));
    auto &[sim, app] = session;

    click(app, "开");
    QVERIFY(!sim.waitForLine("lamp on").isEmpty());
    click(app, "关");
    QVERIFY(!sim.waitForLine("lamp off").isEmpty());
    click(app, "中");
    QVERIFY(!sim.waitForLine("cruise").isEmpty());
    click(app, "中");
    QVERIFY(!sim.waitForLine("stop").isEmpty());
    click(app, "调用巡迹");
    QVERIFY(!sim.waitForLine("call track 0").isEmpty());
    click(app, "停止巡迹");
    QVERIFY(!sim.waitForLine("stop").isEmpty());
    QCOMPARE(sim.countLines("rejected", 100), 0);
}

void EndToEndTest::framesForAnotherAddressAreIgnoredByTheHead() {
    NetworkSession session(QStringLiteral("127.0.5.5"), {"--address", "7"});
    auto &[sim, app] = session;

    QCOMPARE(queryAngles(app).pan, -1.0); // address 00: no answer
    app.child<QComboBox>(QStringLiteral("探照灯"))->setEditText(QStringLiteral("07"));
    QVERIFY(queryAngles(app).pan >= 0);
}

void EndToEndTest::scheduledActionsReachTheHeadAtTheArmedSecond() {
    NetworkSession session(QStringLiteral("127.0.5.6"));
    auto &[sim, app] = session;
    app.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.window.get()));

    armRow(app, 3, QStringLiteral("10:00:00"), QStringLiteral("10:00:05"), 2);
    tickAt(app, QTime(9, 59, 59));
    tickAt(app, QTime(10, 0, 0));
    tickAt(app, QTime(10, 0, 0));
    QCOMPARE(sim.countLinesUpTo("schedule on", 3), 3);
    app.window->CommandApply3Tick();
    QVERIFY(!sim.waitForLine("call track 1").isEmpty());
    tickAt(app, QTime(10, 0, 5));
    QCOMPARE(sim.countLinesUpTo("schedule off", 3), 3);
    app.window->CommandApply5Tick();
    QVERIFY(!sim.waitForLine("stop").isEmpty());
}

void EndToEndTest::serialLineCarriesCommandsAndReplies() {
    SimProcess sim({"--no-tcp", "--pty", "--instant"});
    const QString ptyLine = sim.waitForLine("^PTY ");
    QVERIFY(!ptyLine.isEmpty());
    AppFixture app;
    app.child<QComboBox>(QStringLiteral("ComboComm"))->setEditText(ptyLine.mid(4));
    pressConnect(app);
    QCOMPARE(caption(app), DisconnectCaption);

    sendAngles(app, QStringLiteral("300"), QStringLiteral("170.5"));
    QVERIFY(!sim.waitForLine("set tilt position").isEmpty());
    const Angles read = queryAngles(app);
    QCOMPARE(read.pan, 300.0);
    QCOMPARE(read.tilt, 170.5);
    click(app, "开");
    QVERIFY(!sim.waitForLine("lamp on").isEmpty());
}

QTEST_MAIN(EndToEndTest)
#include "tst_e2e.moc"
