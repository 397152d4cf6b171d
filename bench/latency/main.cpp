// Press-to-wire latency of the main window: from a mouse press on the "上"
// button to the seventh byte of its frame read at the far end of the link,
// over a loopback TCP connection and over a pseudo-terminal. Beside it the
// floor: the same seven bytes written by a bare write() and read the same
// way, in the same run, one floor sample after each press. The window is
// built as the tests build it and driven through its real widgets.
//
// Key-to-wire: from a press of the Up arrow key in the shown, active main
// window (the focus on a button, so the key drives) to the seventh byte of
// its frame over loopback TCP; beside it a bare Qt window that writes the
// same frame on a key press through a QTcpSocket of its own, timed the same
// way, one floor press after each of the window's. The rounds are 25 ms
// apart, so that each press finds the window at rest.

#include "appfixture.h"
#include "linkhelpers.h"

#include "bench/support/percentiles.h"
#include "bench/support/rawpeer.h"
#include "bench/support/windowlink.h"
#include "link/networklink.h"
#include "protocol/frame.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTcpSocket>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

using namespace tarvelo;
using namespace tarvelo::bench;
using namespace tarvelo::testing;

namespace {

const QString TcpHost = QStringLiteral("127.0.3.1");
constexpr double GoalMarginUs = 1000;
constexpr double KeyGoalMarginUs = 150;
constexpr int KeyPauseMs = 25;
constexpr int FrameReadTimeoutMs = 2000;
constexpr quint8 Address = 1;
constexpr quint8 TiltSpeed = 63;

struct Options {
    int presses = 1000;
    int warmup = 50;
    bool tcp = true;
    bool pty = true;
    bool key = true;
};

struct Result {
    QString transport;
    std::vector<double> press;
    std::vector<double> floor;
    // Press frames whose bytes did not all come in the first read.
    int piecewise = 0;
    QStringList notes;
};

// The far end of one measured path and of its floor.
struct Ends {
    int windowPeer = -1;  // where the window's frames arrive
    int floorWriter = -1; // where the floor's bare write goes in
    int floorReader = -1; // where the floor's bytes arrive
};

void Fail(const QString &what) {
    std::fprintf(stderr, "tarvelo-bench-latency: %s\n", qPrintable(what));
}

// The fields the frames are built from, typed as the operator types them
// (typing runs no list's selection handler).
void TypeFields(AppFixture &app) {
    app.child<QComboBox>(QStringLiteral("探照灯"))
        ->setEditText(QStringLiteral("%1").arg(Address, 2, 10, QLatin1Char('0')));
    app.child<QComboBox>(QStringLiteral("垂直速度"))->setEditText(QString::number(TiltSpeed));
}

// One timed press, its untimed release, then one timed floor write.
bool MeasureOnce(QPushButton *up, const Ends &ends, bool counted, Result &result) {
    static const QByteArray move = FrameBytes(MoveFrame(Address, DirUp, 0, TiltSpeed));
    static const QByteArray stop = FrameBytes(StopFrame(Address));

    int pieces = 0;
    auto start = SteadyClock::now();
    QTest::mousePress(up, Qt::LeftButton);
    const auto pressed = ReadExactly(ends.windowPeer, move.size(), FrameReadTimeoutMs, &pieces);
    const double pressUs = MicrosecondsSince(start);
    if (pressed != move) {
        Fail(QStringLiteral("%1: the press frame did not arrive whole (got %2)")
                 .arg(result.transport,
                      QString::fromLatin1(pressed.value_or(QByteArray()).toHex(' '))));
        return false;
    }

    QTest::mouseRelease(up, Qt::LeftButton);
    if (ReadExactly(ends.windowPeer, stop.size(), FrameReadTimeoutMs) != stop) {
        Fail(QStringLiteral("%1: the stop frame did not arrive whole").arg(result.transport));
        return false;
    }

    start = SteadyClock::now();
    const bool written = WriteAll(ends.floorWriter, move);
    const auto floorBytes =
        written ? ReadExactly(ends.floorReader, move.size(), FrameReadTimeoutMs) : std::nullopt;
    const double floorUs = MicrosecondsSince(start);
    if (floorBytes != move) {
        Fail(QStringLiteral("%1: the floor's bytes did not arrive whole").arg(result.transport));
        return false;
    }

    if (counted) {
        result.press.push_back(pressUs);
        result.floor.push_back(floorUs);
        if (pieces > 1)
            ++result.piecewise;
    }
    return true;
}

bool Measure(AppFixture &app, const Ends &ends, const Options &options, Result &result) {
    auto *up = app.child<QPushButton>(QStringLiteral("上"));
    if (!up)
        return false;
    for (int i = 0; i < options.warmup + options.presses; ++i) {
        if (!MeasureOnce(up, ends, i >= options.warmup, result))
            return false;
    }
    return true;
}

bool RunTcp(const Options &options, Result &result) {
    result.transport = QStringLiteral("tcp");
    AppFixture app;
    TypeFields(app);

    RawTcpServer peer;
    QString why;
    const Fd windowPeer = ConnectWindowToRawPeer(app, peer, TcpHost, DevicePort, why);
    if (!windowPeer.valid()) {
        Fail(why);
        return false;
    }

    // The floor's client reaches the same server, as a second connection.
    const Fd floorWriter = ConnectTcp(TcpHost, DevicePort);
    const Fd floorReader = floorWriter.valid() ? peer.takeConnection() : Fd();
    if (!floorReader.valid()) {
        Fail(QStringLiteral("no floor connection to %1:%2").arg(TcpHost).arg(DevicePort));
        return false;
    }

    const bool noDelay = HasNoDelay(int(app.window->networkLink().socket()->socketDescriptor()));
    result.notes << QStringLiteral("tcp: %1, port %2; TCP_NODELAY on the window's socket: %3")
                        .arg(TcpHost)
                        .arg(DevicePort)
                        .arg(noDelay ? QStringLiteral("set (LowDelayOption shows)")
                                     : QStringLiteral("NOT set"));
    return Measure(app, {windowPeer.get(), floorWriter.get(), floorReader.get()}, options, result);
}

bool RunPty(const Options &options, Result &result) {
    result.transport = QStringLiteral("pty");
    PtyPair windowPty;
    PtyPair floorPty;
    if (!windowPty.ok() || !floorPty.ok()) {
        Fail(QStringLiteral("no pseudo-terminal"));
        return false;
    }
    AppFixture app;
    TypeFields(app);
    if (!connectSerial(app, windowPty)) {
        Fail(QStringLiteral("the window did not open %1").arg(windowPty.slavePath()));
        return false;
    }
    const Fd floorWriter = OpenTerminal(floorPty.slavePath());
    if (!floorWriter.valid()) {
        Fail(QStringLiteral("cannot open %1").arg(floorPty.slavePath()));
        return false;
    }
    result.notes << QStringLiteral("pty: window on %1, floor on %2")
                        .arg(windowPty.slavePath(), floorPty.slavePath());
    return Measure(app, {windowPty.masterFd(), floorWriter.get(), floorPty.masterFd()}, options,
                   result);
}

// The floor of a key press: a bare window that writes the frame on the
// socket when a key goes down and the stop when it comes up.
class KeyWriter : public QWidget {
public:
    explicit KeyWriter(QTcpSocket &socket)
        : m_socket(socket) {
        setFocusPolicy(Qt::StrongFocus);
        resize(200, 100);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        static const QByteArray move = FrameBytes(MoveFrame(Address, DirUp, 0, TiltSpeed));
        if (!event->isAutoRepeat())
            send(move);
    }
    void keyReleaseEvent(QKeyEvent *event) override {
        static const QByteArray stop = FrameBytes(StopFrame(Address));
        if (!event->isAutoRepeat())
            send(stop);
    }

private:
    void send(const QByteArray &bytes) {
        m_socket.write(bytes);
        m_socket.flush();
    }
    QTcpSocket &m_socket;
};

// One key press in `window` until its frame is read at `peer`, then its
// release until the stop is read.
std::optional<double> TimeKey(QWidget *window, int peer, const char *who, Result &result) {
    static const QByteArray move = FrameBytes(MoveFrame(Address, DirUp, 0, TiltSpeed));
    static const QByteArray stop = FrameBytes(StopFrame(Address));
    const auto start = SteadyClock::now();
    QTest::keyPress(window, Qt::Key_Up);
    const auto pressed = ReadExactly(peer, move.size(), FrameReadTimeoutMs);
    const double us = MicrosecondsSince(start);
    QTest::keyRelease(window, Qt::Key_Up);
    if (pressed != move || ReadExactly(peer, stop.size(), FrameReadTimeoutMs) != stop) {
        Fail(QStringLiteral("%1: %2's frames did not arrive whole")
                 .arg(result.transport, QLatin1String(who)));
        return std::nullopt;
    }
    return us;
}

bool RunKey(const Options &options, Result &result) {
    result.transport = QStringLiteral("key");
    AppFixture app;
    TypeFields(app);
    RawTcpServer peer;
    QString why;
    const Fd windowPeer = ConnectWindowToRawPeer(app, peer, TcpHost, DevicePort, why);
    if (!windowPeer.valid()) {
        Fail(why);
        return false;
    }
    QTcpSocket floorSocket;
    floorSocket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    floorSocket.connectToHost(TcpHost, DevicePort);
    const Fd floorPeer = floorSocket.waitForConnected(2000) ? peer.takeConnection() : Fd();
    if (!floorPeer.valid()) {
        Fail(QStringLiteral("no floor connection to %1:%2").arg(TcpHost).arg(DevicePort));
        return false;
    }
    KeyWriter floorWindow(floorSocket);
    floorWindow.show();

    // A key drives while a button of the active window has the focus.
    if (!app.showActive()) {
        Fail(QStringLiteral("the window did not become active"));
        return false;
    }
    auto *about = app.child<QPushButton>(QStringLiteral("CmdAbout"));
    about->setFocus();
    for (int i = 0; i < options.warmup + options.presses; ++i) {
        // Longer than a screen refresh: each press finds the log panel done
        // with the last one, as an operator's press does.
        QTest::qWait(KeyPauseMs);
        app.window->activateWindow();
        if (!waitUntilActive(app.window.get()))
            return false;
        const auto pressUs = TimeKey(app.window.get(), windowPeer.get(), "the window", result);
        floorWindow.activateWindow();
        if (!pressUs || !waitUntilActive(&floorWindow))
            return false;
        const auto floorUs = TimeKey(&floorWindow, floorPeer.get(), "the floor", result);
        if (!floorUs)
            return false;
        if (i >= options.warmup) {
            result.press.push_back(*pressUs);
            result.floor.push_back(*floorUs);
        }
    }
    result.notes << QStringLiteral("key: Up arrow, the focus on 关于; both over TCP to %1:%2, "
                                   "the floor a bare window writing through QTcpSocket")
                        .arg(TcpHost)
                        .arg(DevicePort);
    return true;
}

void PrintTable(const std::vector<Result> &results, const Options &options) {
    std::printf("tarvelo press-to-wire latency: %d presses per path after %d unmeasured, "
                "%d processors\n",
                options.presses, options.warmup, QThread::idealThreadCount());
    std::printf("%-9s %10s %10s %13s %10s %16s %9s\n", "transport", "median us", "p99 us",
                "floor median", "floor p99", "p99 - floor p99", "goal met");
    for (const Result &result : results) {
        const Spread press = SpreadOf(result.press);
        const Spread floor = SpreadOf(result.floor);
        const double over = press.p99 - floor.p99;
        const bool met = result.transport == u"key" ? press.median - floor.median <= KeyGoalMarginUs
                                                    : over <= GoalMarginUs;
        std::printf("%-9s %10.1f %10.1f %13.1f %10.1f %16.1f %9s\n", qPrintable(result.transport),
                    press.median, press.p99, floor.median, floor.p99, over, met ? "yes" : "no");
    }
    std::printf("goal: p99 within %.0f us of the floor's p99; key: median within %.0f us of "
                "the floor's median\n",
                GoalMarginUs, KeyGoalMarginUs);
    for (const Result &result : results) {
        for (const QString &note : result.notes)
            std::printf("%s\n", qPrintable(note));
        if (result.transport != u"key")
            std::printf("%s: %d of %zu press frames came in more than one read\n",
                        qPrintable(result.transport), result.piecewise, result.press.size());
    }
}

std::optional<Options> ParseOptions(const QCoreApplication &app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Press-to-wire latency of the main window over loopback TCP and a "
                       "pseudo-terminal, beside the floor of a bare write()."));
    parser.addHelpOption();
    const QCommandLineOption presses(QStringLiteral("presses"),
                                     QStringLiteral("Measured presses per transport."),
                                     QStringLiteral("count"), QStringLiteral("1000"));
    const QCommandLineOption warmup(QStringLiteral("warmup"),
                                    QStringLiteral("Unmeasured presses before them."),
                                    QStringLiteral("count"), QStringLiteral("50"));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("Measure one path: tcp, pty or key."),
                                  QStringLiteral("transport"));
    parser.addOptions({presses, warmup, only});
    parser.process(app);

    Options options;
    bool pressesOk = false;
    bool warmupOk = false;
    options.presses = parser.value(presses).toInt(&pressesOk);
    options.warmup = parser.value(warmup).toInt(&warmupOk);
    const QString transport = parser.value(only);
    options.tcp = transport.isEmpty() || transport == u"tcp";
    options.pty = transport.isEmpty() || transport == u"pty";
    options.key = transport.isEmpty() || transport == u"key";
    if (!pressesOk || options.presses < 1 || !warmupOk || options.warmup < 0 ||
        (!options.tcp && !options.pty && !options.key)) {
        Fail(QStringLiteral("bad arguments; see --help"));
        return std::nullopt;
    }
    return options;
}

} // namespace

int main(int argc, char **argv) {
    // The window is never shown on a screen; it is driven through its widgets.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.*=false"));

    const auto options = ParseOptions(application);
    if (!options)
        return 2;

    std::vector<Result> results;
    bool allMeasured = true;
    const std::pair<bool, bool (*)(const Options &, Result &)> runs[] = {
        {options->tcp, RunTcp}, {options->pty, RunPty}, {options->key, RunKey}};
    for (const auto &[chosen, run] : runs) {
        if (!chosen)
            continue;
        Result result;
        if (run(*options, result))
            results.push_back(std::move(result));
        else
            allMeasured = false;
    }
    PrintTable(results, *options);
    return allMeasured ? 0 : 1;
}
