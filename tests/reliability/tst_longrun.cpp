// A simulated day and more of the window at work: forty schedule rows armed
// through the editor and thirty of them armed again midway, a command every
// 25 seconds, and the TCP link taken down and brought up again every hour.
// The clock is stepped ten ticks a second; the device checks every frame.

#include "appfixture.h"
#include "linkhelpers.h"
#include "operatorinput.h"
#include "operatortexts.h"
#include "reliability.h"
#include "schedulehelpers.h"

#include "protocol/commlog.h"
#include "protocol/notsentnotices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

#include <array>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

const QString Host = QStringLiteral("127.0.4.50");
const QDateTime Start(QDate(2024, 3, 9), QTime(6, 0, 0));
constexpr int SimulatedSeconds = 26 * 3600;
constexpr int FirstArmedRows = 40;
constexpr int RearmedRows = 30;
constexpr int RearmSecond = 7 * 3600; // 13:00:00 on the first day
constexpr int TicksPerSecond = 10;
constexpr int CommandEvery = 25;
constexpr int ReconnectAt = 30 * 60 + 30; // hh:30:30 every hour
constexpr qint64 AllowedGrowthKb = 30 * 1024;

QByteArray frame(quint8 cmd1, quint8 cmd2, quint8 data1, quint8 data2) {
    const quint8 address = 0x01;
    const quint8 sum = quint8(address + cmd1 + cmd2 + data1 + data2);
    return QByteArray{"\xFF"} + char(address) + char(cmd1) + char(cmd2) + char(data1) +
           char(data2) + char(sum);
}

QByteArray scheduledTriple(bool on) {
    return frame(on ? 0x02 : 0x04, 0x00, 0x00, 0x00).repeated(3);
}

QByteArray modeFollowUpFrame(int mode) {
    if (mode >= 1 && mode <= 8)
        return frame(0x00, 0x4F, 0x01, quint8(mode - 1));
    return mode == 9 ? frame(0x00, 0x07, 0x00, 0x63) : QByteArray();
}

// One armed time of one row: when, on or off, and in which arming.
struct Firing {
    int row = 0;
    bool on = true;
    int mode = 0;
    // 0: armed at the start, 1: armed again midway, 2: the first arming's
    // times the next day, for the rows not armed again.
    int phase = 0;
};

struct Arming {
    int row;
    int onSecond; // seconds from the start
    int offSecond;
    int mode;
};

// The first arming: every ten minutes from 06:01 an on time, five minutes
// later its off time. Rows 30 to 39 come first, so that their times come
// round again on the second morning, when they fire again: a ticked row
// fires every day.
QList<Arming> firstArming() {
    QList<Arming> plan;
    for (int row = 0; row < FirstArmedRows; ++row) {
        const int slot = (row + 10) % FirstArmedRows;
        const int on = 60 + slot * 600;
        plan.append({row, on, on + 300, row % 10});
    }
    return plan;
}

// The second arming, at 13:00: every half hour from 13:03:20 to past
// midnight, off a quarter of an hour after on.
QList<Arming> secondArming() {
    QList<Arming> plan;
    for (int row = 0; row < RearmedRows; ++row) {
        const int on = RearmSecond + 200 + row * 1800;
        plan.append({row, on, on + 900, (row * 3 + 1) % 10});
    }
    return plan;
}

QString clockText(int second) {
    return Start.addSecs(second).time().toString(QStringLiteral("HH:mm:ss"));
}

// The device: takes every connection the window makes and keeps what
// arrives on the current one.
class CountingDevice {
public:
    explicit CountingDevice(const QString &address) {
        m_server.listen(QHostAddress(address), 4196);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                if (m_current)
                    m_current->deleteLater();
                m_current = socket;
                ++m_connections;
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [this, socket] { m_received += socket->readAll(); });
            }
        });
    }
    bool listening() const { return m_server.isListening(); }
    QString listenError() const { return m_server.errorString(); }
    int connections() const { return m_connections; }

    // Everything received since the last call, once `count` bytes are in.
    QByteArray take(qsizetype count) {
        QDeadlineTimer deadline(10000);
        while (m_received.size() < count && !deadline.hasExpired())
            QTest::qWait(2);
        QTest::qWait(5); // a frame too many would show now
        return std::exchange(m_received, QByteArray());
    }

private:
    QTcpServer m_server;
    QTcpSocket *m_current = nullptr;
    QByteArray m_received;
    int m_connections = 0;
};

QString firstDifference(const QByteArray &got, const QByteArray &expected) {
    qsizetype at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    return QStringLiteral("%1 bytes, %2 expected; first difference at byte %3: got %4, expected %5")
        .arg(got.size())
        .arg(expected.size())
        .arg(at)
        .arg(QString::fromLatin1(got.mid(at / 7 * 7, 14).toHex(' ')),
             QString::fromLatin1(expected.mid(at / 7 * 7, 14).toHex(' ')));
}

// The operator's commands in turn, with the frame each sends at address 01,
// preset 01 and track 00.
struct Command {
    const char *button;
    QByteArray frames;
    bool held = false; // pressed and let go
};

QList<Command> commands() {
    return {
        {"开", frame(0x00, 0x09, 0x00, 0x02)},
        {"关", frame(0x00, 0x0B, 0x00, 0x02)},
        {"调用", frame(0x00, 0x07, 0x00, 0x01)},
        {"设置", frame(0x00, 0x03, 0x00, 0x01)},
        {"删除", frame(0x00, 0x05, 0x00, 0x01)},
        {"调用巡迹", frame(0x00, 0x4F, 0x01, 0x00)},
        {"停止巡迹", frame(0x00, 0x00, 0x00, 0x00)},
        {"左", frame(0x00, 0x04, 0x3F, 0x00) + frame(0x00, 0x00, 0x00, 0x00), true},
    };
}

} // namespace

class LongRunTest : public QObject {
    Q_OBJECT
private slots:
    void dayAndMoreOfScheduleCommandsAndReconnects();

private:
    // The steps of one simulated second, in the order they happen.
    void runFollowUp(int second);
    void tickSecond(int second);
    void giveCommand();
    void checkDeviceAndReconnect(int second);

    bool bringUp();
    bool reconnect();
    void arm(const QList<Arming> &plan, int phase);
    void operate(const Command &command);
    void checkEveryTimeFiredOnce();

    CountingDevice m_device{Host};
    std::unique_ptr<AppFixture> m_app;
    QTimer *m_modeFollowUp = nullptr;
    QTimer *m_stopFollowUp = nullptr;
    const QList<Command> m_commands = commands();

    QHash<int, Firing> m_firings; // by second from the start
    // Per row and phase: how often its on and its off time fired.
    std::array<std::array<std::array<int, 2>, 3>, FirstArmedRows> m_fired{};
    std::optional<Firing> m_followUpDue;
    QByteArray m_expected; // on the current connection, since the last check

    int m_framesSent = 0;
    qsizetype m_longestLog = 0;
    int m_ticks = 0;
    int m_commandsGiven = 0;
    qint64 m_bytesChecked = 0;
    qint64 m_largestResidentKb = 0;
};

bool LongRunTest::bringUp() {
    m_app = std::make_unique<AppFixture>();
    AppFixture &app = *m_app;
    if (!app.showActive() ||
        !typeInto(app.child<QComboBox>(QStringLiteral("探照灯")), QStringLiteral("01")) ||
        !chooseTransport(app, QStringLiteral("网络")) ||
        !typeInto(app.child<QLineEdit>(QStringLiteral("设备IP")), Host) || !reconnect())
        return false;

    connect(&app.window->commLog(), &CommLog::textChanged, this, [this](const QString &text) {
        // The device never answers, so every entry is a frame sent, but for
        // the notice of a command that went nowhere.
        if (!text.section(QStringLiteral("\r\n"), -2, -2).startsWith(NotSentNotices::Label))
            ++m_framesSent;
        m_longestLog = qMax(m_longestLog, text.size());
    });
    m_modeFollowUp = app.timer("CommandApply_3定时1000");
    m_stopFollowUp = app.timer("CommandApply_5定时1000");
    // The test steps the follow-ups' second itself (runFollowUp); their
    // real ticks must not come in between while the event loop runs.
    m_modeFollowUp->blockSignals(true);
    m_stopFollowUp->blockSignals(true);
    return true;
}

bool LongRunTest::reconnect() {
    const int before = m_device.connections();
    pressConnect(*m_app);
    QDeadlineTimer deadline(10000);
    while ((m_device.connections() == before || caption(*m_app) != DisconnectCaption) &&
           !deadline.hasExpired())
        QTest::qWait(2);
    return caption(*m_app) == DisconnectCaption;
}

void LongRunTest::arm(const QList<Arming> &plan, int phase) {
    for (const Arming &a : plan) {
        QVERIFY(armRow(*m_app, a.row, clockText(a.onSecond), clockText(a.offSecond), a.mode));
        QVERIFY(!m_firings.contains(a.onSecond) && !m_firings.contains(a.offSecond));
        m_firings.insert(a.onSecond, {a.row, true, a.mode, phase});
        m_firings.insert(a.offSecond, {a.row, false, a.mode, phase});
        if (phase == 0 && a.row >= RearmedRows) {
            constexpr int Day = 24 * 3600;
            m_firings.insert(a.onSecond + Day, {a.row, true, a.mode, 2});
            m_firings.insert(a.offSecond + Day, {a.row, false, a.mode, 2});
        }
    }
}

void LongRunTest::operate(const Command &command) {
    auto *button = m_app->child<QPushButton>(QString::fromUtf8(command.button));
    if (command.held) {
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
    } else {
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// The follow-up timers elapse one second after their action; the test
// steps them then, as they would.
void LongRunTest::runFollowUp(int second) {
    if (!m_followUpDue)
        return;
    const Firing due = *std::exchange(m_followUpDue, std::nullopt);
    QTimer *timer = due.on ? m_modeFollowUp : m_stopFollowUp;
    if (!timer->isActive())
        QFAIL(qPrintable(QStringLiteral("no follow-up pending at %1").arg(clockText(second))));
    const QByteArray frames = due.on ? modeFollowUpFrame(due.mode) : frame(0x00, 0x00, 0x00, 0x00);
    const int before = m_framesSent;
    if (due.on)
        m_app->window->scheduleRunner().modeFollowUpElapsed();
    else
        m_app->window->scheduleRunner().stopFollowUpElapsed();
    QCOMPARE(m_framesSent - before, int(frames.size() / 7));
    QVERIFY(!timer->isActive());
    m_expected += frames;
}

// Ten ticks, as the real clock gives each second; an armed time fires on the
// first, and the other nine find it spent.
void LongRunTest::tickSecond(int second) {
    const auto firing = m_firings.constFind(second);
    const bool armedHere = firing != m_firings.cend();
    const int before = m_framesSent;
    m_app->window->TmrDateTimeTick();
    const int firstTickFrames = m_framesSent - before;
    for (int again = 1; again < TicksPerSecond; ++again)
        m_app->window->TmrDateTimeTick();
    m_ticks += TicksPerSecond;

    const int expectedFrames = armedHere ? 3 : 0;
    if (firstTickFrames != expectedFrames || m_framesSent - before != expectedFrames)
        QFAIL(qPrintable(QStringLiteral("%1 frames sent at %2 (%3 on its first tick), %4 expected")
                             .arg(m_framesSent - before)
                             .arg(clockText(second))
                             .arg(firstTickFrames)
                             .arg(expectedFrames)));
    if (!armedHere)
        return;
    const Firing &f = *firing;
    QCOMPARE(m_app->window->scheduleRunner().Moshi(), f.mode);
    ++m_fired[f.row][f.phase][f.on ? 0 : 1];
    m_expected += scheduledTriple(f.on);
    m_followUpDue = f;
}

void LongRunTest::giveCommand() {
    const Command &command = m_commands[m_commandsGiven++ % m_commands.size()];
    const int before = m_framesSent;
    operate(command);
    QCOMPARE(m_framesSent - before, int(command.frames.size() / 7));
    m_expected += command.frames;
}

// The device must have received exactly what was sent since the last
// check; then the link goes down, a command is dropped, and it comes up on
// a new connection.
void LongRunTest::checkDeviceAndReconnect(int second) {
    const QByteArray got = m_device.take(m_expected.size());
    if (got != m_expected)
        QFAIL(qPrintable(
            QStringLiteral("at %1: %2").arg(clockText(second), firstDifference(got, m_expected))));
    m_bytesChecked += got.size();
    m_expected.clear();

    pressConnect(*m_app);
    QCOMPARE(caption(*m_app), ConnectCaption);
    QCOMPARE(m_app->child<QLineEdit>(QStringLiteral("TxtStatus"))->text(), NetworkDownStatus);
    const int before = m_framesSent;
    operate(m_commands[0]);
    QCOMPARE(m_framesSent, before);
    QVERIFY(reconnect());
    m_largestResidentKb = qMax(m_largestResidentKb, processMemory().residentKb);
}

void LongRunTest::checkEveryTimeFiredOnce() {
    for (int row = 0; row < FirstArmedRows; ++row) {
        const bool rearmed = row < RearmedRows;
        for (int phase = 0; phase < 3; ++phase) {
            const int expected = phase == 0 || (phase == 1) == rearmed ? 1 : 0;
            QCOMPARE(m_fired[row][phase][0], expected);
            QCOMPARE(m_fired[row][phase][1], expected);
        }
    }
}

void LongRunTest::dayAndMoreOfScheduleCommandsAndReconnects() {
    QVERIFY2(m_device.listening(), qPrintable(m_device.listenError()));
    QVERIFY(bringUp());
    m_app->clock.time = Start;
    arm(firstArming(), 0);
    if (QTest::currentTestFailed())
        return;
    const MemoryFigures atStart = processMemory();
    m_largestResidentKb = atStart.residentKb;

    for (int second = 0; second < SimulatedSeconds; ++second) {
        m_app->clock.time = Start.addSecs(second);
        runFollowUp(second);
        tickSecond(second);
        if (second % CommandEvery == 12)
            giveCommand();
        if (second % 3600 == ReconnectAt)
            checkDeviceAndReconnect(second);
        if (second == RearmSecond)
            arm(secondArming(), 1);
        if (QTest::currentTestFailed())
            return;
    }
    const QByteArray rest = m_device.take(m_expected.size());
    QVERIFY2(rest == m_expected, qPrintable(firstDifference(rest, m_expected)));
    m_bytesChecked += rest.size();
    const MemoryFigures atEnd = processMemory();

    qInfo("simulated %d s (%.1f h) in %d clock ticks; %d frames sent (%lld bytes checked at the "
          "device), %d commands, %d connections",
          SimulatedSeconds, SimulatedSeconds / 3600.0, m_ticks, m_framesSent, m_bytesChecked,
          m_commandsGiven, m_device.connections());
    qInfo("VmRSS %lld kB at the start, %lld kB at the end, %lld kB the largest hourly sample; "
          "VmHWM %lld kB at the start, %lld kB at the end; longest log %lld characters",
          atStart.residentKb, atEnd.residentKb, m_largestResidentKb, atStart.peakKb, atEnd.peakKb,
          qlonglong(m_longestLog));

    checkEveryTimeFiredOnce();
    QVERIFY(m_longestLog < CommLog::Limit);
    // The main window's messages; the editor warns about the times while
    // they are being typed.
    QStringList windowMessages;
    for (const ShownMessage &shown : std::as_const(m_app->messages.shown)) {
        if (shown.owner == m_app->window.get())
            windowMessages << shown.text;
    }
    QCOMPARE(windowMessages, QStringList(m_device.connections(), ConnectedMessage));
    if (!UnderAddressSanitizer)
        QVERIFY2(
            atEnd.residentKb - atStart.residentKb < AllowedGrowthKb,
            qPrintable(QStringLiteral("grew by %1 kB").arg(atEnd.residentKb - atStart.residentKb)));
}

QTEST_MAIN(LongRunTest)
#include "tst_longrun.moc"
