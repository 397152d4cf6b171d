// Direction keys held on a real X server while the machine is busy: the
// window and its X server (an Xvfb of the test's own) share one CPU, also
// with a busy loop, the keys are held through XTEST (xdotool) with the
// server's own key repeat, and a loopback peer counts the frames. A held key
// sends one movement and, once it comes up, one stop: its repeats send
// nothing.

#include "appfixture.h"
#include "linkhelpers.h"
#include "operatorinput.h"
#include "padframes.h"

#include <QEventLoop>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

using namespace tarvelo;
using namespace tarvelo::testing;
using namespace tarvelo::testing::StartUpFrames;

namespace {

const QString Host = QStringLiteral("127.102.0.1");

// This process (and so every thread and child it starts later) pinned to
// one CPU, with an X server of its own on the same CPU. Made before the
// application, so that Qt's threads are pinned too.
class PinnedDisplay {
public:
    PinnedDisplay() {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty()) {
            problem = "Xvfb is not installed (Debian: xvfb)";
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            problem = "xdotool is not installed";
            return;
        }
        if (!pinToOneCpu()) {
            problem = "this process cannot be pinned to one CPU";
            return;
        }
        if (!startServer(server))
            problem = "Xvfb did not start";
    }

    ~PinnedDisplay() {
        if (m_server > 0) {
            kill(m_server, SIGKILL);
            waitpid(m_server, nullptr, 0);
        }
    }

    QByteArray problem; // why the test cannot run here; empty when it can
    QByteArray display; // ":N"
    int cpu = -1;

private:
    bool pinToOneCpu() {
        cpu = sched_getcpu();
        if (cpu < 0)
            return false;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return sched_setaffinity(0, sizeof one, &one) == 0;
    }

    // The server picks a free display and writes its number to the pipe
    // once it takes connections.
    bool startServer(const QString &server) {
        int ready[2];
        if (pipe(ready) != 0)
            return false;
        const QByteArray path = server.toLocal8Bit();
        const QByteArray fd = QByteArray::number(ready[1]);
        m_server = fork();
        if (m_server == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(ready[0]);
            execl(path.constData(), "Xvfb", "-displayfd", fd.constData(), "-screen", "0",
                  "1280x800x24", "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        QByteArray number;
        char digit = 0;
        while (number.size() < 8) {
            const ssize_t n = read(ready[0], &digit, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || digit == '\n')
                break;
            number += digit;
        }
        close(ready[0]);
        display = ":" + number;
        return display.size() > 1;
    }

    pid_t m_server = -1;
};

const PinnedDisplay *Pinned = nullptr;

// A loop that keeps the CPU busy for as long as it lives; on the one CPU of
// this process, as a child of it.
class BusyLoop {
public:
    BusyLoop() {
        m_child = fork();
        if (m_child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            volatile unsigned long turns = 0;
            for (;;)
                turns = turns + 1;
        }
    }
    ~BusyLoop() {
        if (m_child > 0) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
    }
    BusyLoop(const BusyLoop &) = delete;
    BusyLoop &operator=(const BusyLoop &) = delete;

private:
    pid_t m_child = -1;
};

// The window's events run as in the program's own event loop: QTest's
// waits sleep between their rounds, so the second event of a pair would
// always have come by the time the first is handled.
void RunEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One XTEST action through xdotool ("keydown Up"), the window's events
// running meanwhile.
[[nodiscard]] bool Xdotool(const QString &action) {
    QProcess tool;
    QEventLoop loop;
    QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&tool, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    tool.start(QStringLiteral("xdotool"), action.split(u' '));
    loop.exec();
    return tool.state() == QProcess::NotRunning && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

} // namespace

class HeldKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void heldKeysSendOneMovementEachAndOneStop_data();
    void heldKeysSendOneMovementEachAndOneStop();
};

void HeldKeysTest::initTestCase() {
    if (!Pinned->problem.isEmpty())
        QSKIP(Pinned->problem.constData());
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    qInfo("the window and Xvfb %s on CPU %d", Pinned->display.constData(), Pinned->cpu);
}

void HeldKeysTest::heldKeysSendOneMovementEachAndOneStop_data() {
    QTest::addColumn<QStringList>("actions"); // xdotool's, or "wait N" (ms)
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<bool>("busyLoop");
    const auto row = [](const char *name, const QStringList &actions, const QByteArray &frames) {
        for (const bool busy : {false, true}) {
            QTest::addRow("%s, %s", name, busy ? "a busy loop beside" : "nothing beside")
                << actions << frames << busy;
        }
    };
    row("↑ held for 2 s", {"keydown Up", "wait 2000", "keyup Up"}, Up + Stop);
    // NumLock is off on a new X server: keypad 7 is KP_Home.
    row("keypad 7 held for 1.5 s", {"keydown KP_Home", "wait 1500", "keyup KP_Home"},
        UpLeft + Stop);
    // The server repeats the key pressed last, here ← while ↑ stays held.
    row("↑ held, ← held with it for 1.5 s",
        {"keydown Up", "wait 300", "keydown Left", "wait 1500", "keyup Left", "wait 300",
         "keyup Up"},
        Up + UpLeft + Up + Stop);
}

void HeldKeysTest::heldKeysSendOneMovementEachAndOneStop() {
    QFETCH(QStringList, actions);
    QFETCH(QByteArray, frames);
    QFETCH(bool, busyLoop);
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    // The focus on a button, where the direction keys drive.
    auto *connectButton = app.child<QPushButton>(QStringLiteral("连接And断开连接"));
    connectButton->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), connectButton);

    std::optional<BusyLoop> busy;
    if (busyLoop)
        busy.emplace();
    for (const QString &action : actions) {
        if (action.startsWith(u"wait "))
            RunEventLoop(action.mid(5).toInt());
        else
            QVERIFY2(Xdotool(action), qPrintable(action));
    }
    QByteArray sent = peer.read(frames.size(), 5000);
    sent += peer.readFor(500);
    const QList<QByteArray> seen = Frames(sent);
    QVERIFY2(
        seen.size() == Frames(frames).size(),
        qPrintable(
            QStringLiteral("%1 frames, %2 of them stops").arg(seen.size()).arg(seen.count(Stop))));
    QCOMPARE(sent.toHex(' '), frames.toHex(' '));
}

int main(int argc, char *argv[]) {
    // The pinning and the X server come before the application, which then
    // starts on that server with its threads on the same CPU.
    PinnedDisplay display;
    Pinned = &display;
    if (display.problem.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", display.display);
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen"); // only to say why it skips
    }
    QApplication application(argc, argv);
    HeldKeysTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_heldkeys.moc"
