/*
 * Raw socket and terminal ends for the benchmarks, each descriptor owned by one Fd that closes it.
 * A failed open or connect gives back an Fd that holds no descriptor. ReadArrived takes what is
 * there without waiting; ReadExactly repeats it and runs Qt's events in between, so that a window
 * in the same thread can send the very bytes awaited.
 */
#include "rawpeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvelo::bench {

Fd::~Fd() {
    if (m_fd >= 0)
        ::close(m_fd);
}

Fd &Fd::operator=(Fd &&other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        // Emptying the other side keeps its destructor from closing the descriptor taken over
        // here.
        m_fd = other.release();
    }
    return *this;
}

int Fd::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

Fd RawTcpServer::takeConnection(int timeoutMs) {
    if (m_accepted.empty())
        waitForNewConnection(timeoutMs);
    if (m_accepted.empty())
        return Fd();
    Fd taken = std::move(m_accepted.front());
    m_accepted.pop_front();
    return taken;
}

// Only the bare descriptor is queued, with no QTcpSocket made for it, so the reads happen when the
// caller asks.
void RawTcpServer::incomingConnection(qintptr descriptor) {
    m_accepted.emplace_back(int(descriptor));
}

Fd ConnectTcp(const QString &address, quint16 port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (inet_pton(AF_INET, address.toLatin1().constData(), &to.sin_addr) != 1)
        return Fd();
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return Fd();
    // With Nagle's algorithm off, a small write leaves at once instead of waiting for earlier
    // bytes to be acknowledged.
    const int on = 1;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0)
        return Fd();
    return fd;
}

bool HasNoDelay(int fd) {
    int value = 0;
    socklen_t size = sizeof value;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size) == 0 && value != 0;
}

Fd OpenTerminal(const QString &path) {
    return Fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC));
}

bool WriteAll(int fd, const QByteArray &bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A signal may interrupt the write before any byte is taken; the same rest is then tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool ReadArrived(int fd, QByteArray &into, qsizetype limit) {
    pollfd ready{fd, POLLIN, 0};
    // The zero timeout makes poll return at once, and silence counts as a live connection.
    if (limit <= 0 || ::poll(&ready, 1, 0) <= 0)
        return true;
    // After a hang-up, bytes still unread keep POLLIN set, so they are read before the end is
    // reported.
    if (!(ready.revents & POLLIN))
        return !(ready.revents & (POLLERR | POLLHUP | POLLNVAL));
    char chunk[64];
    const ssize_t n = ::read(fd, chunk, size_t(std::min<qsizetype>(limit, sizeof chunk)));
    if (n < 0)
        return errno == EINTR || errno == EAGAIN;
    if (n == 0)
        return false;
    into.append(chunk, n);
    return true;
}

std::optional<QByteArray> ReadExactly(int fd, qsizetype count, int timeoutMs, int *reads) {
    QByteArray bytes;
    int readsWithBytes = 0;
    QDeadlineTimer deadline(timeoutMs);
    while (bytes.size() < count) {
        const qsizetype before = bytes.size();
        if (!ReadArrived(fd, bytes, count - bytes.size()))
            return std::nullopt;
        // Seven bytes that arrive as three and then four count as two reads.
        if (bytes.size() > before)
            ++readsWithBytes;
        if (bytes.size() < count)
            QCoreApplication::processEvents();
        if (deadline.hasExpired())
            return std::nullopt;
    }
    if (reads)
        *reads = readsWithBytes;
    return bytes;
}

} // namespace tarvelo::bench
