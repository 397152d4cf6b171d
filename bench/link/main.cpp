// tarvelo-bench-link [--rounds N]
//
// How soon the link controller tells the operator what became of a link,
// against real peers on loopback:
//  - a first connect that fails (refused; a device that never answers; a
//    serial port that does not exist): from the press to the status that
//    says why (goal: 3 s);
//  - a device server away for 5 and 40 s, its attempts refused: from its
//    return to the link being up again (goal: 5 s, whatever the outage);
//  - a device that takes each connection and drops it at once: the time
//    between the attempts (at once, then half a minute or a little more,
//    each time; goal: 30 s at least);
//  - a device that falls silent without closing (idle, a frame every
//    second, or one frame 1, 11 or 17 s into the silence): from the silence
//    to the loss (goal: 30 s). Only where the program may have a network
//    namespace of its own (root on Linux), where a blackhole rule makes the
//    address silent; skipped elsewhere.

#include "link/linkcontroller.h"
#include "link/networklink.h"
#include "link/seriallink.h"
#include "link/tcpliveness.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace tarvelo;
using State = LinkController::State;

namespace {

const QString ListeningHost = QStringLiteral("127.0.20.40");
const QString SilentHost = QStringLiteral("127.0.20.41");    // nothing listens
const QString FullHost = QStringLiteral("127.0.20.42");      // never answers
const QString VanishingHost = QStringLiteral("127.0.20.43"); // falls silent

struct Bench {
    SerialLink serial;
    NetworkLink network;
    LinkController controller{serial, network};
};

bool WaitFor(const std::function<bool()> &done, int ms) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake; // the wait below ends at least this often
    wake.start(5);
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void Print(const char *what, std::vector<double> ms, double goalMs) {
    if (ms.empty()) {
        std::printf("%-44s no figure\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s min %8.1f  median %8.1f  max %8.1f ms  (%zu rounds", what, ms.front(),
                ms[ms.size() / 2], ms.back(), ms.size());
    if (goalMs > 0)
        std::printf(", goal %.0f ms", goalMs);
    std::printf(")\n");
}

// From the press to a status other than the one before it.
double PressToStatus(Bench &bench, const QString &port, const QString &host) {
    const LinkStatus before = bench.controller.view().status;
    QElapsedTimer timer;
    timer.start();
    bench.controller.press(port, host);
    if (!WaitFor([&] { return bench.controller.view().status != before; }, 10000))
        return -1;
    const double ms = timer.nsecsElapsed() / 1e6;
    bench.controller.press(port, host); // back to the ready state
    return ms;
}

#ifdef Q_OS_LINUX
int ListenWithoutAccepting(const QString &host) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(DevicePort);
    address.sin_addr.s_addr = htonl(QHostAddress(host).toIPv4Address());
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(socket, 0) != 0)
        return -1;
    return socket;
}

bool Ip(const QStringList &arguments) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    return ip.waitForFinished(5000) && ip.exitStatus() == QProcess::NormalExit &&
           ip.exitCode() == 0;
}
#endif

} // namespace

int main(int argc, char *argv[]) {
#ifdef Q_OS_LINUX
    // Before any thread exists. Without it the loopback of the machine is
    // used and the silent device is not measured.
    const bool ownNetwork =
        unshare(CLONE_NEWNET) == 0 && Ip({QStringLiteral("link"), QStringLiteral("set"),
                                          QStringLiteral("lo"), QStringLiteral("up")});
#else
    // Read only where the silent device is measured, on Linux.
    [[maybe_unused]] const bool ownNetwork = false;
#endif
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds of the quick cases."),
                      QStringLiteral("N"), QStringLiteral("20")});
    parser.process(app);
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

    Bench bench;
    bench.controller.serialClicked(true);
    std::vector<double> missing;
    for (int i = 0; i < rounds; ++i)
        missing.push_back(PressToStatus(bench, QStringLiteral("/dev/tarvelo-no-such-port"), {}));
    Print("serial port missing: press to status", missing, 3000);

    bench.controller.networkClicked(true);
    std::vector<double> refused;
    for (int i = 0; i < rounds; ++i)
        refused.push_back(PressToStatus(bench, {}, SilentHost));
    Print("connection refused: press to status", refused, 3000);

#ifdef Q_OS_LINUX
    std::vector<double> unanswered;
    const int full = ListenWithoutAccepting(FullHost);
    QTcpSocket filler; // fills the queue of one
    filler.connectToHost(QHostAddress(FullHost), DevicePort);
    if (full >= 0 && filler.waitForConnected(3000))
        for (int i = 0; i < std::min(rounds, 4); ++i)
            unanswered.push_back(PressToStatus(bench, {}, FullHost));
    Print("no answer: press to status", unanswered, 3000);
#endif

    // The device server goes away for a while (its attempts are refused)
    // and comes back.
    QTcpServer device;
    device.listen(QHostAddress(ListeningHost), DevicePort);
    QList<QTcpSocket *> accepted;
    QObject::connect(&device, &QTcpServer::newConnection,
                     [&] { accepted << device.nextPendingConnection(); });
    int restored = 0;
    QObject::connect(&bench.controller, &LinkController::linkRestored, [&restored] { ++restored; });
    bench.controller.press({}, ListeningHost);
    if (WaitFor([&] { return bench.controller.linkUp() && !accepted.isEmpty(); }, 5000)) {
        for (const int awaySeconds : {5, 40}) {
            device.close();
            accepted.last()->close();
            const int before = restored;
            QElapsedTimer away;
            away.start();
            WaitFor([&] { return away.elapsed() >= awaySeconds * 1000; },
                    awaySeconds * 1000 + 1000);
            QElapsedTimer back;
            back.start();
            device.listen(QHostAddress(ListeningHost), DevicePort);
            if (WaitFor([&] { return restored > before; }, 60000))
                std::printf("device away %2d s: its return to link up %8.1f ms  (goal 5000 ms)\n",
                            awaySeconds, back.nsecsElapsed() / 1e6);
        }
    }
    bench.controller.press({}, ListeningHost);

    // A device that takes each connection and drops it at once: the
    // operator's link and the one made again at once, then three pauses.
    constexpr size_t DroppedAttempts = 5;
    QElapsedTimer sinceFirst;
    std::vector<qint64> dropped;
    const auto dropping = QObject::connect(&device, &QTcpServer::newConnection, [&] {
        dropped.push_back(sinceFirst.elapsed());
        accepted.last()->close();
    });
    sinceFirst.start();
    bench.controller.press({}, ListeningHost);
    WaitFor([&] { return dropped.size() >= DroppedAttempts; }, 150000);
    bench.controller.press({}, ListeningHost);
    QObject::disconnect(dropping);
    for (size_t i = 1; i < dropped.size(); ++i)
        std::printf("device drops each connection at once: attempt %zu after %8.1f ms%s\n", i + 1,
                    double(dropped[i] - dropped[i - 1]), i > 1 ? "  (goal 30000 ms at least)" : "");

#ifdef Q_OS_LINUX
    if (!ownNetwork) {
        std::printf("silent device: not measured (no network namespace of its own; run as root)\n");
        return 0;
    }
    // The local table's rule moves behind the one that silences the address.
    Ip({QStringLiteral("rule"), QStringLiteral("add"), QStringLiteral("pref"), QStringLiteral("1"),
        QStringLiteral("lookup"), QStringLiteral("local")});
    Ip({QStringLiteral("rule"), QStringLiteral("del"), QStringLiteral("pref"),
        QStringLiteral("0")});
    const QStringList silence{QStringLiteral("pref"), QStringLiteral("0"), QStringLiteral("to"),
                              VanishingHost, QStringLiteral("blackhole")};
    QTcpServer vanishing;
    vanishing.listen(QHostAddress(VanishingHost), DevicePort);
    // The seconds after the silence began at which a frame goes out: none,
    // every second, or one frame into probes already under way.
    const std::vector<std::pair<const char *, std::vector<int>>> cases{
        {"silent device, idle link: to the loss", {}},
        {"silent device, a frame every second: to the loss",
         {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
          16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
        {"silent device, one frame after 1 s: to the loss", {1}},
        {"silent device, one frame after 11 s: to the loss", {11}},
        {"silent device, one frame after 17 s: to the loss", {17}},
    };
    for (const auto &[what, framesAt] : cases) {
        bench.controller.press({}, VanishingHost);
        std::vector<double> noticed;
        if (WaitFor([&] { return bench.controller.linkUp(); }, 5000)) {
            int lost = 0;
            const auto counting =
                QObject::connect(&bench.controller, &LinkController::linkLost, [&lost] { ++lost; });
            QTimer seconds;
            int second = 0;
            QObject::connect(&seconds, &QTimer::timeout, [&] {
                ++second;
                if (std::find(framesAt.begin(), framesAt.end(), second) != framesAt.end())
                    bench.network.send(QByteArray(7, '\xFF'));
            });
            seconds.start(1000);
            QElapsedTimer timer;
            timer.start();
            Ip(QStringList{QStringLiteral("rule"), QStringLiteral("add")} + silence);
            if (WaitFor([&] { return lost > 0; }, 120000))
                noticed.push_back(timer.nsecsElapsed() / 1e6);
            seconds.stop();
            Ip(QStringList{QStringLiteral("rule"), QStringLiteral("del")} + silence);
            QObject::disconnect(counting);
        }
        bench.controller.press({}, VanishingHost);
        Print(what, noticed,
              double(std::chrono::milliseconds(TcpLiveness::DeadPeerNoticed).count()));
    }
#endif
    return 0;
}
