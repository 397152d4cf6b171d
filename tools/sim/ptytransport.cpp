#include "tools/sim/ptytransport.h"

// Everything that touches the terminal API is in this file.
#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace tarvelo::sim {

PtyTransport::PtyTransport(QObject *parent)
    : SimLink(parent) {}

#ifdef Q_OS_UNIX

namespace {

QString ErrnoText(const char *what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// Raw 9600 8N1: no echo (it would send our replies back to us), no line
// editing, no CR/LF translation and no XON/XOFF, so every byte passes as is.
void MakeRaw(int fd) {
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
    m_notifier.reset();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PtyTransport::open(QString *error) {
    char path[256] = {};
    if (openpty(&m_master, &m_slave, path, nullptr, nullptr) != 0) {
        if (error)
            *error = ErrnoText("openpty");
        return false;
    }
    MakeRaw(m_slave);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(path);
    m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &PtyTransport::readMaster);
    return true;
}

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
    if (written != ssize_t(bytes.size()))
        emit note(QStringLiteral("reply dropped: nobody reads the serial line"));
}

#else

PtyTransport::~PtyTransport() = default;

bool PtyTransport::open(QString *error) {
    if (error)
        *error = QStringLiteral("pseudo-terminals are not available on this system");
    return false;
}

void PtyTransport::readMaster() {}

void PtyTransport::send(const QByteArray &) {}

#endif

} // namespace tarvelo::sim
