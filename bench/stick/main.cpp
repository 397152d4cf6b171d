// Stick-to-wire latency and the idle cost of reading joysticks, in the real
// main window. Latency: from a change of a virtual gamepad's stick (SDL's
// virtual joystick driver) to the seventh byte of its frame read at a
// loopback TCP peer, beside a mouse press on "上" measured the same way in
// the same run. Idle cost: the process's CPU time while the shown window
// runs its event loop, with no device and with a gamepad at rest. Pacing:
// under a stick that never stops changing, the gaps between the frames that
// reach the peer, beside the shortest gap the stick's rule allows.

#include "appfixture.h"
#include "inputdevices.h"
#include "linkhelpers.h"
#include "virtualstick.h"

#include "app/joystickdrive.h"
#include "bench/support/percentiles.h"
#include "bench/support/rawpeer.h"
#include "bench/support/windowlink.h"
#include "link/networklink.h"
#include "protocol/frame.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <sys/resource.h>
#include <vector>

using namespace tarvelo;
using namespace tarvelo::bench;
using namespace tarvelo::testing;

namespace {

const QString TcpHost = QStringLiteral("127.0.15.9");
constexpr int FrameReadTimeoutMs = 2000;
constexpr quint8 Address = 1;
// Changes further apart than the stick's frame gap, so that the gap never
// holds one back: what is measured is the road, not the rule.
constexpr int ChangeSpacingMs = StickFrameGapMs + 20;

// Under continuous change the stick takes a new position this often.
constexpr int PacingChangeMs = 3;
// Positions that each ask for another pan speed, stepped through in a
// sawtooth longer than any gap, so that the position due at a gap's end is
// never the one last sent.
constexpr int PacingPositions = 40;

struct Options {
    int changes = 300;
    int warmup = 10;
    int idleSeconds = 10;
    int pacingSeconds = 5;
    bool latency = true;
    bool pacing = true;
    bool idle = true;
};

void Fail(const QString &what) {
    std::fprintf(stderr, "tarvelo-bench-stick: %s\n", qPrintable(what));
}

// The event loop alone for a while. QTest::qWait would sleep in steps of
// its own between rounds of the loop, holding the poller's timer back.
void RunEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

JoystickPoller &PollerOf(AppFixture &app) {
    return app.window->findChild<JoystickDrive *>()->poller();
}

bool ShowAndStart(AppFixture &app) {
    // The window loads SDL only while a device that may be a joystick is
    // plugged in; it is told of one, and the virtual gamepad is SDL's own.
    static const FakeInputDevices devices({InputDeviceEntries::Gamepad});
    app.window->findChild<JoystickDrive *>()->setDevicePlaces(devices.places());
    app.window->show();
    return QTest::qWaitFor([&app] { return PollerOf(app).started(); });
}

// Until the poller reads the virtual gamepad (it settles first).
bool WaitForReading(AppFixture &app) {
    bool read = false;
    const auto connection = QObject::connect(&PollerOf(app), &JoystickPoller::reading,
                                             [&read](const StickInput &) { read = true; });
    const bool came = QTest::qWaitFor([&read] { return read; }, 5000);
    QObject::disconnect(connection);
    return came;
}

struct Samples {
    std::vector<double> press;
    std::vector<double> stick;
    std::vector<double> centre;
};

// One timed change and the read of its frame.
std::optional<double> TimeFrame(int fd, const QByteArray &expected,
                                const std::function<void()> &change) {
    const auto start = SteadyClock::now();
    change();
    const auto got = ReadExactly(fd, expected.size(), FrameReadTimeoutMs);
    const double us = MicrosecondsSince(start);
    if (got != expected) {
        Fail(QStringLiteral("expected %1, got %2")
                 .arg(QString::fromLatin1(expected.toHex(' ')),
                      QString::fromLatin1(got.value_or(QByteArray()).toHex(' '))));
        return std::nullopt;
    }
    return us;
}

bool MeasurePresses(AppFixture &app, int fd, const Options &options, Samples &samples) {
    static const QByteArray move = FrameBytes(MoveFrame(Address, DirUp, 0, 63));
    static const QByteArray stop = FrameBytes(StopFrame(Address));
    auto *up = app.child<QPushButton>(QStringLiteral("上"));
    for (int i = 0; i < options.warmup + options.changes; ++i) {
        const auto pressed = TimeFrame(fd, move, [up] { QTest::mousePress(up, Qt::LeftButton); });
        const auto released =
            TimeFrame(fd, stop, [up] { QTest::mouseRelease(up, Qt::LeftButton); });
        if (!pressed || !released)
            return false;
        if (i >= options.warmup)
            samples.press.push_back(*pressed);
    }
    return true;
}

// The time to the next change, with a random part as long as a read
// interval: the changes fall anywhere between two reads, as an operator's do.
int Spacing() {
    return ChangeSpacingMs + QRandomGenerator::global()->bounded(JoystickPoller::ReadIntervalMs);
}

bool MeasureStick(VirtualStick &stick, int fd, const Options &options, Samples &samples) {
    static const QByteArray right = FrameBytes(MoveFrame(Address, DirRight, 63, 0));
    static const QByteArray stop = FrameBytes(StopFrame(Address));
    for (int i = 0; i < options.warmup + options.changes; ++i) {
        const auto moved = TimeFrame(fd, right, [&stick] { stick.setStick(32767, 0); });
        RunEventLoop(Spacing());
        const auto centred = TimeFrame(fd, stop, [&stick] { stick.setStick(0, 0); });
        RunEventLoop(Spacing());
        if (!moved || !centred)
            return false;
        if (i >= options.warmup) {
            samples.stick.push_back(*moved);
            samples.centre.push_back(*centred);
        }
    }
    return true;
}

// The gaps between the frames that reach the peer while the stick changes
// every PacingChangeMs, in milliseconds. The loop runs the window's events
// without pause, so that the reading side adds no wait of its own.
std::optional<std::vector<double>> MeasurePacing(VirtualStick &stick, int fd,
                                                 const Options &options) {
    std::vector<SteadyClock::time_point> arrivals;
    QByteArray bytes;
    const auto start = SteadyClock::now();
    const auto end = start + std::chrono::seconds(options.pacingSeconds);
    auto nextChange = start;
    int position = 0;
    while (SteadyClock::now() < end) {
        if (SteadyClock::now() >= nextChange) {
            stick.setStick(6000 + (position++ % PacingPositions) * 650, 0);
            nextChange += std::chrono::milliseconds(PacingChangeMs);
        }
        QCoreApplication::processEvents();
        if (!ReadArrived(fd, bytes, 7 - bytes.size())) {
            Fail(QStringLiteral("the window's connection closed"));
            return std::nullopt;
        }
        if (bytes.size() == 7) {
            arrivals.push_back(SteadyClock::now());
            bytes.clear();
        }
    }
    // Back to the centre, and its stop read, so that the next round starts at rest.
    stick.setStick(0, 0);
    RunEventLoop(2 * int(StickFrameGapMs));
    QByteArray rest;
    for (qsizetype before = -1; before != rest.size();) {
        before = rest.size();
        ReadArrived(fd, rest, 1 << 16);
    }
    std::vector<double> gaps;
    for (size_t i = 1; i < arrivals.size(); ++i)
        gaps.push_back(
            std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
    if (gaps.empty()) {
        Fail(QStringLiteral("no frames came under continuous change"));
        return std::nullopt;
    }
    return gaps;
}

void PrintPacing(const std::vector<double> &gaps, const Options &options) {
    std::vector<double> late;
    for (const double gap : gaps)
        late.push_back(gap - double(StickFrameGapMs));
    const Spread spread = SpreadOf(gaps);
    const Spread past = SpreadOf(late);
    std::printf("pacing under continuous change (a new position every %d ms for %d s): %zu "
                "frames\n",
                PacingChangeMs, options.pacingSeconds, gaps.size() + 1);
    std::printf("  gap between frames, ms:   median %6.2f   p99 %6.2f   (the rule's shortest: "
                "%lld)\n",
                spread.median, spread.p99, static_cast<long long>(StickFrameGapMs));
    std::printf("  past the gap's end, ms:   median %6.2f   p99 %6.2f   max %6.2f\n", past.median,
                past.p99, *std::max_element(late.begin(), late.end()));
}

bool RunConnected(const Options &options, Samples &samples,
                  std::optional<std::vector<double>> &pacingGaps) {
    AppFixture app;
    app.child<QComboBox>(QStringLiteral("探照灯"))->setEditText(QStringLiteral("01"));
    app.child<QComboBox>(QStringLiteral("垂直速度"))->setEditText(QStringLiteral("63"));
    RawTcpServer peer;
    QString why;
    const Fd windowPeer = ConnectWindowToRawPeer(app, peer, TcpHost, DevicePort, why);
    if (!windowPeer.valid()) {
        Fail(why);
        return false;
    }
    if (!ShowAndStart(app)) {
        Fail(QStringLiteral("the window's joystick poller did not start"));
        return false;
    }
    VirtualStick stick(VirtualStick::Gamepad);
    if (!stick.ok() || !WaitForReading(app)) {
        Fail(QStringLiteral("the virtual gamepad was not read"));
        return false;
    }
    if (options.latency && !(MeasurePresses(app, windowPeer.get(), options, samples) &&
                             MeasureStick(stick, windowPeer.get(), options, samples)))
        return false;
    if (options.pacing) {
        pacingGaps = MeasurePacing(stick, windowPeer.get(), options);
        return pacingGaps.has_value();
    }
    return true;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The process's CPU time over the event loop's idle seconds, in per cent
// of one processor.
double IdleCpu(int seconds) {
    const double before = CpuSeconds();
    const auto start = SteadyClock::now();
    RunEventLoop(seconds * 1000);
    const double wall = std::chrono::duration<double>(SteadyClock::now() - start).count();
    return 100 * (CpuSeconds() - before) / wall;
}

bool RunIdle(const Options &options, double &withoutDevice, double &withDevice) {
    AppFixture app;
    if (!ShowAndStart(app)) {
        Fail(QStringLiteral("the window's joystick poller did not start"));
        return false;
    }
    RunEventLoop(1000); // start-up work out of the way
    withoutDevice = IdleCpu(options.idleSeconds);
    VirtualStick stick(VirtualStick::Gamepad);
    if (!stick.ok() || !WaitForReading(app)) {
        Fail(QStringLiteral("the virtual gamepad was not read"));
        return false;
    }
    withDevice = IdleCpu(options.idleSeconds);
    return true;
}

void PrintLatency(const Samples &samples, const Options &options) {
    std::printf("tarvelo stick-to-wire latency over loopback TCP: %d changes each after %d "
                "unmeasured, %d processors\n",
                options.changes, options.warmup, QThread::idealThreadCount());
    std::printf("the device is read every %d ms; changes %d to %d ms apart\n",
                JoystickPoller::ReadIntervalMs, ChangeSpacingMs,
                ChangeSpacingMs + JoystickPoller::ReadIntervalMs - 1);
    std::printf("%-28s %11s %11s\n", "input", "median us", "p99 us");
    const std::pair<const char *, const std::vector<double> *> rows[] = {
        {"mouse press on 上", &samples.press},
        {"stick centre to full right", &samples.stick},
        {"stick back to centre (stop)", &samples.centre}};
    for (const auto &[name, values] : rows) {
        const Spread spread = SpreadOf(*values);
        std::printf("%-28s %11.1f %11.1f\n", name, spread.median, spread.p99);
    }
}

std::optional<Options> ParseOptions(const QCoreApplication &app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stick-to-wire latency of the main window beside its mouse press, "
                       "and the idle CPU of reading joysticks."));
    parser.addHelpOption();
    const QCommandLineOption changes(QStringLiteral("changes"),
                                     QStringLiteral("Measured changes of each kind."),
                                     QStringLiteral("count"), QStringLiteral("300"));
    const QCommandLineOption warmup(QStringLiteral("warmup"),
                                    QStringLiteral("Unmeasured changes before them."),
                                    QStringLiteral("count"), QStringLiteral("10"));
    const QCommandLineOption idleSeconds(QStringLiteral("idle-seconds"),
                                         QStringLiteral("Seconds of each idle measurement."),
                                         QStringLiteral("seconds"), QStringLiteral("10"));
    const QCommandLineOption pacingSeconds(
        QStringLiteral("pacing-seconds"),
        QStringLiteral("Seconds of continuous change for the pacing."), QStringLiteral("seconds"),
        QStringLiteral("5"));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("Measure one thing: latency, pacing or idle."),
                                  QStringLiteral("what"));
    parser.addOptions({changes, warmup, idleSeconds, pacingSeconds, only});
    parser.process(app);

    Options options;
    bool changesOk = false;
    bool warmupOk = false;
    bool idleOk = false;
    bool pacingOk = false;
    options.changes = parser.value(changes).toInt(&changesOk);
    options.warmup = parser.value(warmup).toInt(&warmupOk);
    options.idleSeconds = parser.value(idleSeconds).toInt(&idleOk);
    options.pacingSeconds = parser.value(pacingSeconds).toInt(&pacingOk);
    const QString what = parser.value(only);
    options.latency = what.isEmpty() || what == u"latency";
    options.pacing = what.isEmpty() || what == u"pacing";
    options.idle = what.isEmpty() || what == u"idle";
    if (!changesOk || options.changes < 1 || !warmupOk || options.warmup < 0 || !idleOk ||
        options.idleSeconds < 1 || !pacingOk || options.pacingSeconds < 1 ||
        (!options.latency && !options.pacing && !options.idle)) {
        Fail(QStringLiteral("bad arguments; see --help"));
        return std::nullopt;
    }
    return options;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.*=false"));

    const auto options = ParseOptions(application);
    if (!options)
        return 2;

    bool measured = true;
    if (options->latency || options->pacing) {
        Samples samples;
        std::optional<std::vector<double>> pacingGaps;
        measured = RunConnected(*options, samples, pacingGaps);
        if (measured && options->latency)
            PrintLatency(samples, *options);
        if (measured && pacingGaps)
            PrintPacing(*pacingGaps, *options);
    }
    if (options->idle) {
        double without = 0;
        double with = 0;
        if (RunIdle(*options, without, with)) {
            std::printf("idle CPU of the shown window, %d s each, in %% of one processor:\n",
                        options->idleSeconds);
            std::printf("  no device:             %.2f %% (searching every %d ms)\n", without,
                        JoystickPoller::SearchIntervalMs);
            std::printf("  gamepad at rest:       %.2f %% (read every %d ms)\n", with,
                        JoystickPoller::ReadIntervalMs);
        } else {
            measured = false;
        }
    }
    return measured ? 0 : 1;
}
