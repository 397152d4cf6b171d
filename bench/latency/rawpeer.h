#pragma once

// The far end of the links and the floor's bare writes, played with plain
// POSIX descriptors: reading them never waits for Qt's event loop to
// notice the bytes first. Everything that is Unix-only lives here.

#include <QByteArray>
#include <QString>
#include <QTcpServer>

#include <deque>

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

} // namespace tarvelo::bench
