#pragma once

// The far end of the links and the floor's bare writes, played with plain
// POSIX descriptors: reading them never waits for Qt's event loop to
// notice the bytes first. Everything that is Unix-only lives here.

#include <QByteArray>
#include <QString>
#include <QTcpServer>

#include <deque>
#include <optional>

namespace tarvelo::bench {

// An owned file descriptor, closed with its owner.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : m_fd(fd) {}
    ~Fd();
    Fd(Fd &&other) noexcept
        : m_fd(other.release()) {}
    Fd &operator=(Fd &&other) noexcept;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();

private:
    int m_fd = -1;
};

// A TCP server that hands its accepted connections over as descriptors
// instead of sockets with notifiers.
class RawTcpServer : public QTcpServer {
public:
    // The next accepted connection; invalid when none came within the time.
    Fd takeConnection(int timeoutMs = 5000);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    std::deque<Fd> m_accepted;
};

// A plain blocking client socket connected to address:port, with
// TCP_NODELAY set; invalid on failure. Only numeric addresses are taken.
Fd ConnectTcp(const QString &address, quint16 port);

// Whether TCP_NODELAY is set on a connected TCP socket.
bool HasNoDelay(int fd);

// Opens a terminal device by its path for reading and writing, without
// making it the controlling terminal.
Fd OpenTerminal(const QString &path);

// One bare write() of all the bytes (repeated only if the system takes
// fewer); false on an error.
bool WriteAll(int fd, const QByteArray &bytes);

// Appends what has already arrived on fd, at most `limit` bytes, without
// waiting. False when the descriptor failed or its far end closed.
bool ReadArrived(int fd, QByteArray &into, qsizetype limit);

// Reads exactly `count` bytes from fd. The program under measure writes
// from its event loop (the serial port always, the TCP socket when the
// system does not take the bytes at once, the joystick poller reads its
// device there), so the loop runs between attempts, as it would in the
// program; the reading itself never waits for it. Nothing when fd failed,
// its far end closed or the bytes did not come within `timeoutMs`; `reads`,
// when given, counts the reads that brought bytes.
std::optional<QByteArray> ReadExactly(int fd, qsizetype count, int timeoutMs, int *reads = nullptr);

} // namespace tarvelo::bench
