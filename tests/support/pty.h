#pragma once

// A pseudo-terminal pair for tests: the program under test opens the slave
// by its path like any serial device; the test plays the far end on the
// master. Both sides are raw, so bytes pass unchanged in both directions.

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

class PtyPair {
public:
    // The POSIX calls rather than openpty(): this header's name hides the
    // system's <pty.h> on the tests' include path.
    PtyPair() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0)
            return;
        char name[256] = {};
        if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
            ptsname_r(m_master, name, sizeof name) != 0) {
            closeMaster();
            return;
        }
        // The slave stays open here until the master is closed, so that the
        // master does not see a hang-up whenever the program has the port
        // closed, and so that the settings below stay with the terminal.
        m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        if (m_slave < 0 || tcgetattr(m_slave, &raw) != 0) {
            closeMaster();
            return;
        }
        cfmakeraw(&raw);
        tcsetattr(m_slave, TCSANOW, &raw);
        m_slavePath = QString::fromLocal8Bit(name);
    }
    ~PtyPair() { closeMaster(); }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // What reaches the master: waits up to timeoutMs for the first byte,
    // then takes more until the line has been quiet for 50 ms. It does not
    // run the event loop, and a QSerialPort writes from the event loop:
    // flush the port first (waitForBytesWritten).
    QByteArray readMaster(int timeoutMs) {
        QByteArray bytes;
        if (m_master < 0)
            return bytes;
        pollfd pfd{m_master, POLLIN, 0};
        while (poll(&pfd, 1, bytes.isEmpty() ? timeoutMs : 50) > 0 && (pfd.revents & POLLIN)) {
            char chunk[512];
            const ssize_t n = ::read(m_master, chunk, sizeof chunk);
            if (n <= 0)
                break;
            bytes.append(chunk, n);
        }
        return bytes;
    }

    bool writeMaster(const QByteArray &bytes) {
        qsizetype done = 0;
        while (m_master >= 0 && done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.constData() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return done == bytes.size();
    }

    // The far end goes away: the slave side sees a hang-up, as when a USB
    // adapter is pulled out. The slave path disappears with it.
    void closeMaster() {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
        m_slave = -1;
        m_master = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};
