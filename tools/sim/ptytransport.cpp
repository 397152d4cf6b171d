/*
 * Offers a pseudo-terminal as a serial line and turns what happens on it into signals. open()
 * creates the pair and sets up two notifiers, which run on the event loop: one leads to readMaster
 * and emits the bytes a program wrote, the other leads to readSessionEvents and reports openings
 * and closings of the slave path. Replies go straight to the master through send(). Session events
 * exist on Linux alone, and on systems that are not Unix open() fails and the other methods do
 * nothing.
 */
#include "tools/sim/ptytransport.h"

#include <QTimer>

// Everything that touches the terminal API is in this file.
#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#endif

namespace tarvelo::sim {

PtyTransport::PtyTransport(QObject *parent)
    : SimLink(parent) {}

#ifdef Q_OS_UNIX

namespace {

// Reads errno, so call it before anything else that could overwrite it, such as close().
QString ErrnoText(const char *what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// Raw 9600 8N1: no echo (it would send our replies back to us), no line
// editing, no CR/LF translation and no XON/XOFF, so every byte passes as is.
void MakeRaw(int fd) {
    // The settings belong to the terminal and not to this descriptor, so a program that opens the
    // slave path later starts with them. If they cannot be read, the terminal stays as it was.
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return;
    cfmakeraw(&settings);
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    settings.c_cflag |= CLOCAL | CREAD;
    tcsetattr(fd, TCSANOW, &settings);
}

} // namespace

PtyTransport::~PtyTransport() {
    // The notifiers go before the descriptors they watch are closed. This also keeps our own
    // closing of the slave from being reported as a session's end. Descriptors still at -1 were
    // not opened and are skipped.
    m_watchNotifier.reset();
    m_notifier.reset();
    for (int fd : {m_watch, m_master, m_slave}) {
        if (fd >= 0)
            ::close(fd);
    }
}

// Call it once per object, as it assigns the descriptors without closing earlier ones.
bool PtyTransport::open(QString *error) {
    char path[256] = {};
    if (openpty(&m_master, &m_slave, path, nullptr, nullptr) != 0) {
        if (error)
            *error = ErrnoText("openpty");
        return false;
    }
    MakeRaw(m_slave);
    // readMaster reads until nothing is left and send() writes without waiting; on a blocking
    // master either could stall the event loop.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(path);
    m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &PtyTransport::readMaster);
    // Comes after openpty has opened the slave, so that our own opening is not seen as a session.
    // A failure here does not make open() fail.
    watchSessions();
    return true;
}

#ifdef Q_OS_LINUX

void PtyTransport::watchSessions() {
    m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const QByteArray path = m_slavePath.toLocal8Bit();
    if (m_watch >= 0 && inotify_add_watch(m_watch, path.constData(), IN_OPEN | IN_CLOSE) >= 0) {
        m_watchNotifier = std::make_unique<QSocketNotifier>(m_watch, QSocketNotifier::Read);
        connect(m_watchNotifier.get(), &QSocketNotifier::activated, this,
                &PtyTransport::readSessionEvents);
        return;
    }
    // The text is made before close(), which may change errno.
    const QString reason = ErrnoText(m_watch < 0 ? "inotify_init1" : "inotify_add_watch");
    if (m_watch >= 0)
        ::close(m_watch);
    m_watch = -1;
    // Told once the simulator listens, after open() has returned.
    QTimer::singleShot(0, this, [this, reason] {
        emit note(QStringLiteral("openings of the serial line are not seen (%1)").arg(reason));
    });
}

void PtyTransport::readSessionEvents() {
    // One read returns as many whole events as fit, and the alignment allows the cast below.
    // Events vary in length: the header is followed by len bytes of name, so both are added to
    // reach the next one.
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t got = ::read(m_watch, events, sizeof events);
        if (got <= 0)
            return;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_OPEN)
                emit note(QStringLiteral("serial line opened"));
            // An overflow means that events were lost, possibly a closing among them, so it ends
            // the session too.
            if (event->mask & (IN_CLOSE | IN_Q_OVERFLOW)) {
                // What the program wrote before it closed is waiting on the
                // master: it belongs to the session that ends here.
                readMaster();
                emit note(QStringLiteral("serial line closed"));
                emit peerChanged();
            }
        }
    }
}

#else

// Without inotify m_watch stays -1 and neither session notes nor peerChanged are emitted; bytes
// still pass both ways.
void PtyTransport::watchSessions() {}

void PtyTransport::readSessionEvents() {}

#endif

// Gathers all that is waiting and emits it as one signal: 1300 bytes read in chunks of 512, 512
// and 276 arrive together. It is called by the notifier and at a session's end, so it may find
// nothing, and then emits nothing.
void PtyTransport::readMaster() {
    QByteArray bytes;
    char chunk[512];
    for (;;) {
        const ssize_t got = ::read(m_master, chunk, sizeof chunk);
        if (got > 0) {
            bytes.append(chunk, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // EAGAIN: all read. EIO cannot last while we hold the slave open.
        break;
    }
    if (!bytes.isEmpty())
        emit bytesArrived(bytes);
}

void PtyTransport::send(const QByteArray &bytes) {
    const ssize_t written = ::write(m_master, bytes.constData(), size_t(bytes.size()));
    // Covers both an error (-1) and a short write. The remainder is neither kept nor tried again,
    // and a part already written stays in the line.
    if (written != ssize_t(bytes.size()))
        emit note(QStringLiteral("reply dropped: nobody reads the serial line"));
}

#else

PtyTransport::~PtyTransport() = default;

void PtyTransport::watchSessions() {}

void PtyTransport::readSessionEvents() {}

// The descriptors stay at -1 and the path stays empty.
bool PtyTransport::open(QString *error) {
    if (error)
        *error = QStringLiteral("pseudo-terminals are not available on this system");
    return false;
}

void PtyTransport::readMaster() {}

void PtyTransport::send(const QByteArray &) {}

#endif

} // namespace tarvelo::sim
