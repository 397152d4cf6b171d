// The real program against the real simulated head, over TCP and over a
// pseudo-terminal: what the operator does reaches the head, and what the
// head answers reaches the log.

#include "appfixture.h"
#include "linkhelpers.h"
#include "operatorinput.h"
#include "schedulehelpers.h"
#include "simprocess.h"

#include "protocol/commlog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

// Both start at -1, meaning not read yet. The patterns in queryAngles accept digits and points
// without a sign, so no angle read from the log can be mistaken for it.
struct Angles {
    double pan = -1;
    double tilt = -1;
};

// 位置查询 with the real timers; the angles as the log shows them.
Angles queryAngles(AppFixture &app) {
    // Earlier answers must go first: the tests query several times, and an old angle left in the
    // log would match at once and pass for the new one.
    app.window->commLog().clear();
    QTest::mouseClick(app.child<QPushButton>(QStringLiteral("查询位置")), Qt::LeftButton);
    static const QRegularExpression pan(QStringLiteral("<--水平角度：([0-9.]+) °"));
    static const QRegularExpression tilt(QStringLiteral("<--垂直角度：([0-9.]+) °"));
    Angles angles;
    QDeadlineTimer deadline(3000);
    // Ends as soon as both angles are there. After 3 seconds without an answer, whichever is
    // missing stays -1, and callers take that as no reply.
    while (!deadline.hasExpired() && (angles.pan < 0 || angles.tilt < 0)) {
        // Keeps the event loop running between looks; the paced query frames and the replies need
        // it to get through.
        QTest::qWait(5);
        const QString log = app.window->commLog().text();
        if (const auto m = pan.match(log); m.hasMatch())
            angles.pan = m.captured(1).toDouble();
        if (const auto m = tilt.match(log); m.hasMatch())
            angles.tilt = m.captured(1).toDouble();
    }
    return angles;
}

// Returns right after the click, before the paced pair of frames has gone out. Tilt is the later
// of the two, so callers wait for the head's "set tilt position" line before they go on. False
// means a box could not be typed into.
bool sendAngles(AppFixture &app, const QString &pan, const QString &tilt) {
    if (!typeInto(app.child<QLineEdit>(QStringLiteral("水平角度")), pan) ||
        !typeInto(app.child<QLineEdit>(QStringLiteral("垂直角度")), tilt))
        return false;
    QTest::mouseClick(app.child<QPushButton>(QStringLiteral("确认发送角度")), Qt::LeftButton);
    return true;
}

// The simulated head on its own loopback address, and the window connected
// to it over the network as the operator connects it.
struct NetworkSession {
    // Member order matters: sim is declared before app, so the head's process is started before
    // the window exists, and on the way out the window is destroyed before the process is killed.
    explicit NetworkSession(const QString &host, QStringList options = {})
        : sim(QStringList{QStringLiteral("--listen"), host} + options)
        , m_host(host) {}

    // Waits for the head's TCP line before touching the window, so that the connection is not
    // tried while the process is still starting.
    bool start() {
        if (sim.waitForLine(QStringLiteral("^TCP ")).isEmpty() ||
            !chooseTransport(app, QStringLiteral("网络")) ||
            !typeInto(app.child<QLineEdit>(QStringLiteral("设备IP")), m_host))
            return false;
        pressConnect(app);
        // The network connection completes in the event loop, so the button's caption is polled
        // for up to 5 seconds; its change to DisconnectCaption is the sign of success.
        return QTest::qWaitFor([this] { return caption(app) == DisconnectCaption; }, 5000);
    }

    SimProcess sim;
    AppFixture app;

private:
    QString m_host;
};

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
    QVERIFY(session.start());
    auto &sim = session.sim;
    auto &app = session.app;

    const Angles start = queryAngles(app);
    QVERIFY(start.pan >= 0);
    auto *right = app.child<QPushButton>(QStringLiteral("右"));
    QTest::mousePress(right, Qt::LeftButton);
    // The hold is timed from the moment the head reports the move, so a slow start doesn't shorten
    // the 300 ms that must yield more than 5 degrees.
    QVERIFY(!sim.waitForLine("move: pan right").isEmpty());
    QTest::qWait(300);
    QTest::mouseRelease(right, Qt::LeftButton);
    QVERIFY(!sim.waitForLine("stop: head holds").isEmpty());

    const Angles moved = queryAngles(app);
    QVERIFY2(moved.pan > start.pan + 5, qPrintable(QString::number(moved.pan)));
    QCOMPARE(moved.tilt, start.tilt); // a pure pan move
    QTest::qWait(200);
    // The same pan 200 ms later shows that the head really stands still; the printed stop line
    // alone would not prove it.
    QCOMPARE(queryAngles(app).pan, moved.pan); // it stopped
}

void EndToEndTest::typedAnglesAreReachedAndReadBack() {
    // The angles are read back straight after the command, so the head runs with --instant and no
    // travel time has to be waited for.
    NetworkSession session(QStringLiteral("127.0.5.2"), {"--instant"});
    QVERIFY(session.start());
    auto &sim = session.sim;
    auto &app = session.app;

    QVERIFY(sendAngles(app, QStringLiteral("123.45"), QStringLiteral("45")));
    QVERIFY(!sim.waitForLine("set tilt position").isEmpty());
    const Angles read = queryAngles(app);
    QCOMPARE(read.pan, 123.45);
    QCOMPARE(read.tilt, 45.0);
}

void EndToEndTest::presetSetThenCalledBringsTheHeadBack() {
    NetworkSession session(QStringLiteral("127.0.5.3"), {"--instant"});
    QVERIFY(session.start());
    auto &sim = session.sim;
    auto &app = session.app;

    QVERIFY(sendAngles(app, QStringLiteral("10"), QStringLiteral("20")));
    QVERIFY(!sim.waitForLine("set tilt position").isEmpty());
    // Typed with two digits as the operator sees it; the head prints the plain number, hence
    // "preset 5" below.
    QVERIFY(typeInto(app.child<QComboBox>(QStringLiteral("预置位")), QStringLiteral("05")));
    click(app, "设置");
    QVERIFY(!sim.waitForLine("set preset 5").isEmpty());
    // Moves away from 10 and 20 first, otherwise the final comparison would hold even if calling
    // the preset did nothing.
    QVERIFY(sendAngles(app, QStringLiteral("200"), QStringLiteral("100")));
    // waitForLine searches only past the last line it matched, so the same text from the first
    // move can't satisfy this wait.
    QVERIFY(!sim.waitForLine("set tilt position").isEmpty());
    click(app, "调用");
    QVERIFY(!sim.waitForLine("call preset 5").isEmpty());
    const Angles back = queryAngles(app);
    QCOMPARE(back.pan, 10.0);
    QCOMPARE(back.tilt, 20.0);
}

void EndToEndTest::lampAndCruiseReachTheHead() {
    NetworkSession session(QStringLiteral("127.0.5.4"));
    QVERIFY(session.start());
    auto &sim = session.sim;
    auto &app = session.app;

    click(app, "开");
    QVERIFY(!sim.waitForLine("lamp on").isEmpty());
    click(app, "关");
    QVERIFY(!sim.waitForLine("lamp off").isEmpty());
    click(app, "中");
    QVERIFY(!sim.waitForLine("cruise").isEmpty());
    // The same button has two effects: the first click starts the cruise, the second one stops it.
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
    QVERIFY(session.start());
    auto &app = session.app;

    QCOMPARE(queryAngles(app).pan, -1.0); // address 00: no answer
    // Only the address changes, on the same connection, so the answer that now comes shows that
    // the silence before was due to the address and not to a dead link.
    QVERIFY(typeInto(app.child<QComboBox>(QStringLiteral("探照灯")), QStringLiteral("07")));
    QVERIFY(queryAngles(app).pan >= 0);
}

void EndToEndTest::scheduledActionsReachTheHeadAtTheArmedSecond() {
    NetworkSession session(QStringLiteral("127.0.5.6"));
    QVERIFY(session.start());
    auto &sim = session.sim;
    auto &app = session.app;
    // The follow-ups' second is stepped by hand below.
    const QSignalBlocker modeHeld(app.timer("CommandApply_3定时1000"));
    // A blocked timer may run but its timeout reaches nobody, so the follow-ups happen just where
    // they are called by hand. Both blocks last until the test returns.
    const QSignalBlocker stopHeld(app.timer("CommandApply_5定时1000"));
    QVERIFY(armRow(app, 3, QStringLiteral("10:00:00"), QStringLiteral("10:00:05"), 2));
    // One tick before the armed second and two within it. Exactly three "schedule on" lines in
    // total show that the early tick sent nothing and the repeated one didn't send the action
    // again.
    tickAt(app, QTime(9, 59, 59));
    tickAt(app, QTime(10, 0, 0));
    tickAt(app, QTime(10, 0, 0));
    QCOMPARE(sim.countLinesUpTo("schedule on", 3), 3);
    app.window->scheduleRunner().modeFollowUpElapsed();
    QVERIFY(!sim.waitForLine("call track 1").isEmpty());
    tickAt(app, QTime(10, 0, 5));
    // countLinesUpTo looks on for another 100 ms after the third line, so a fourth would make the
    // count wrong.
    QCOMPARE(sim.countLinesUpTo("schedule off", 3), 3);
    app.window->scheduleRunner().stopFollowUpElapsed();
    QVERIFY(!sim.waitForLine("stop").isEmpty());
}

void EndToEndTest::serialLineCarriesCommandsAndReplies() {
    SimProcess sim({"--no-tcp", "--pty", "--instant"});
    const QString ptyLine = sim.waitForLine("^PTY ");
    QVERIFY(!ptyLine.isEmpty());
    AppFixture app;
    QVERIFY(app.showActive());
    // The head prints "PTY " and then the device path; mid(4) drops those four characters and
    // leaves the path for the port box.
    QVERIFY(typeInto(app.child<QComboBox>(QStringLiteral("ComboComm")), ptyLine.mid(4)));
    pressConnect(app);
    // Compared without waiting, unlike the network case: a serial port has to be open by the time
    // the click returns.
    QCOMPARE(caption(app), DisconnectCaption);

    QVERIFY(sendAngles(app, QStringLiteral("300"), QStringLiteral("170.5")));
    QVERIFY(!sim.waitForLine("set tilt position").isEmpty());
    const Angles read = queryAngles(app);
    QCOMPARE(read.pan, 300.0);
    QCOMPARE(read.tilt, 170.5);
    click(app, "开");
    QVERIFY(!sim.waitForLine("lamp on").isEmpty());
}

// The tests show and click real widgets, so this main has to create a GUI application.
QTEST_MAIN(EndToEndTest)
#include "tst_e2e.moc"
