// tarvelo-sim: a pan/tilt head with a lamp on a TCP port and/or a
// pseudo-terminal, for training, demonstrations and tests.

#include "tools/sim/lineoutput.h"
#include "tools/sim/placement.h"
#include "tools/sim/ptytransport.h"
#include "tools/sim/simoptions.h"
#include "tools/sim/simulator.h"
#include "tools/sim/simwindow.h"
#include "tools/sim/tcptransport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <memory>

using namespace tarvelo::sim;

namespace {

void PrintError(const QString &text) {
    std::fputs(QStringLiteral("tarvelo-sim: %1\n").arg(text).toUtf8().constData(), stderr);
}

QString TcpEndpoint(const TcpTransport &tcp) {
    const QHostAddress address = tcp.address();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString())
                             : address.toString();
    return QStringLiteral("TCP %1:%2").arg(host).arg(tcp.port());
}

// A frame as large as common window systems draw, taken until the window
// system tells this window's own: a window placed for it is on the screen
// whole even where no frame is ever told.
constexpr QMargins LikelyFrame(8, 32, 8, 8);

// Beside the program's window rather than under it, or above it where the
// screen has no room beside it. `other` is that window's outer size, its
// frame included; this window's frame is added to its own sizes once the
// window system has drawn it, and a likely one until then. Call before the
// window is shown.
void PlaceBesideCentredWindow(SimWindow &window, const QSize &other) {
    const QSize wanted = window.size();
    const QSize smallest = QSize(360, 300).expandedTo(window.minimumSizeHint());
    const auto place = [&window, other, wanted, smallest](const QMargins &frame) {
        const QScreen *screen = window.screen();
        const Placement placement =
            PlaceBeside(screen->geometry(), screen->availableGeometry(), other,
                        wanted.grownBy(frame), smallest.grownBy(frame));
        window.resize(placement.outer.size().shrunkBy(frame));
        window.move(placement.outer.topLeft()); // a window's position is its frame's
        if (window.testAttribute(Qt::WA_WState_Created) &&
            window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == placement.onTop)
            return;
        // Changing a shown window's flags hides it.
        const bool shown = window.isVisible();
        window.setWindowFlag(Qt::WindowStaysOnTopHint, placement.onTop);
        if (shown)
            window.show();
    };
    place(LikelyFrame);
    // The frame comes with the window system's answer to the first show;
    // a frame that changes soon after (a theme applied late) is followed too.
    auto *frameWatch = new QTimer(&window);
    frameWatch->setInterval(20);
    QObject::connect(frameWatch, &QTimer::timeout, &window,
                     [&window, frameWatch, place, placed = QMargins(), checks = 0]() mutable {
                         const QWindow *handle = window.windowHandle();
                         const QMargins frame = handle ? handle->frameMargins() : QMargins();
                         if (!frame.isNull() && frame != placed) {
                             place(frame);
                             placed = frame;
                         }
                         // Two seconds: a window system that draws none keeps the likely one.
                         if (++checks == 100)
                             frameWatch->stop();
                     });
    frameWatch->start();
}

void SaveSnapshot(SimWindow &window, const QString &file) {
    if (!window.grab().save(file, "PNG")) {
        PrintError(QStringLiteral("cannot write %1").arg(file));
        QCoreApplication::exit(1);
        return;
    }
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char **argv) {
    std::unique_ptr<QCoreApplication> app;
    if (WantsWindow(argc, argv))
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvelo-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVELO_VERSION));

    QString error;
    const auto options = ParseOptions(QCoreApplication::arguments(), &error);
    if (!options) {
        PrintError(error);
        return 2;
    }

#ifdef Q_OS_UNIX
    // A reader that closes the log's pipe must not end the device: the
    // write fails instead, and the log stops.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Standard output, file descriptor 1; each line goes out as it comes, so
    // a script reading the pipe sees it at once.
    LineOutput output(1);
    Simulator simulator(options->address, options->instant);
    QObject::connect(&simulator, &Simulator::logLine,
                     [&output](const QString &line) { output.print(line); });
    QStringList endpoints;

    TcpTransport tcp;
    if (options->tcp) {
        if (!tcp.listen(options->listenAddress, options->port, &error)) {
            PrintError(QStringLiteral("cannot listen on %1:%2: %3")
                           .arg(options->listenAddress.toString())
                           .arg(options->port)
                           .arg(error));
            return 1;
        }
        simulator.attach(&tcp);
        endpoints << TcpEndpoint(tcp);
    }
    PtyTransport pty;
    if (options->pty) {
        if (!pty.open(&error)) {
            PrintError(error);
            return 1;
        }
        simulator.attach(&pty);
        endpoints << QStringLiteral("PTY %1").arg(pty.slavePath());
    }
    for (const QString &endpoint : endpoints)
        output.print(endpoint);

    std::unique_ptr<SimWindow> window;
    if (options->window) {
        window = std::make_unique<SimWindow>(simulator, endpoints);
        if (options->beside.isValid())
            PlaceBesideCentredWindow(*window, options->beside);
        window->show();
        if (!options->snapshotFile.isEmpty())
            QTimer::singleShot(0, window.get(),
                               [&] { SaveSnapshot(*window, options->snapshotFile); });
    }
    return app->exec();
}
