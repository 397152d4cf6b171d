#include "app/sessionend.h"

#include <QGuiApplication>
#include <QSessionManager>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tarvelo {

#ifdef Q_OS_UNIX
namespace {
int signalPipe[2] = {-1, -1};

// Each of them ends the program the same way: SIGTERM from a shutdown or
// kill, SIGHUP from a logout or a closed terminal, SIGINT from Ctrl+C.
constexpr int EndSignals[] = {SIGTERM, SIGHUP, SIGINT};

void onTerminationSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest. The
    // write end never blocks: once the exit has begun nobody drains the
    // pair, and a byte already waiting says all a further signal would.
    [[maybe_unused]] auto written = ::write(signalPipe[0], &byte, 1);
    errno = savedErrno;
}

bool MakeNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool OpenSignalPipe() {
    if (signalPipe[0] >= 0)
        return true;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return false;
    if (!MakeNonBlocking(fds[0]) || !MakeNonBlocking(fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    signalPipe[0] = fds[0];
    signalPipe[1] = fds[1];
    return true;
}
} // namespace
#endif

SessionEnd::SessionEnd(QObject *parent)
    : QObject(parent) {
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { emit ending(); });
    }
    watchTerminationSignal();
}

void ReportOnStandardError(const QString &text) {
    const QByteArray line = text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void SessionEnd::watchTerminationSignal() {
#ifdef Q_OS_UNIX
    if (!OpenSignalPipe())
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        // However many signals came, they are one request to end.
        char bytes[64];
        while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
        }
        emit ending();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // One handler runs at a time, whichever of the signals comes.
    for (const int signal : EndSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (const int signal : EndSignals) {
        // A hangup or interrupt that the starter chose to ignore (nohup, a
        // shell's background job) stays ignored.
        struct sigaction before = {};
        if (signal != SIGTERM && sigaction(signal, nullptr, &before) == 0 &&
            before.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
#endif
}

} // namespace tarvelo
