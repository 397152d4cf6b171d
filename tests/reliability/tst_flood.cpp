// A device that floods the window with replies, thousands a second for
// seconds on end, over TCP and over a pseudo-terminal. The flood comes from
// a thread of its own, so it does not wait for the window's event loop.

#include "appfixture.h"
#include "hextext.h"
#include "linkhelpers.h"
#include "operatorinput.h"
#include "reliability.h"
#include "schedulehelpers.h"

#include "protocol/commlog.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace tarvelo;
using namespace tarvelo::testing;
using namespace std::chrono_literals;

namespace {

const char *const DeviceAddress = "127.0.4.30";
constexpr auto FloodLength = 3s;
constexpr qint64 AllowedGrowthKb = 50 * 1024;

// A file descriptor closed when it goes out of scope.
class OwnedFd {
public:
    explicit OwnedFd(int fd = -1)
        : m_fd(fd) {}
    ~OwnedFd() { reset(); }
    OwnedFd(const OwnedFd &) = delete;
    OwnedFd &operator=(const OwnedFd &) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// The device port on a loopback address, as a plain socket the flood thread
// can write to.
class DeviceListener {
public:
    explicit DeviceListener(const char *address)
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const int on = 1;
        ::setsockopt(m_fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(4196);
        ::inet_pton(AF_INET, address, &where.sin_addr);
        m_listening = ::bind(m_fd.get(), reinterpret_cast<sockaddr *>(&where), sizeof where) == 0 &&
                      ::listen(m_fd.get(), 1) == 0;
    }
    bool listening() const { return m_listening; }

    // The window's connection, non-blocking; -1 if none came.
    int accept(int timeoutMs) {
        pollfd incoming{m_fd.get(), POLLIN, 0};
        if (::poll(&incoming, 1, timeoutMs) != 1)
            return -1;
        return ::accept4(m_fd.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    }

private:
    OwnedFd m_fd;
    bool m_listening = false;
};

// Writes replies to a descriptor again and again, with a short pause after
// each write, until the time is up or the far side stops taking them. Never
// blocks for long, so the test always ends.
class ReplyFlood {
public:
    ~ReplyFlood() { join(); }

    // Each write carries `burst` and is followed by a pause.
    void start(int fd, const QByteArray &burst, std::chrono::microseconds pause,
               std::chrono::milliseconds length) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_thread = std::thread([=, this] { run(fd, burst, pause, length); });
    }
    bool finished() const { return m_finished; }
    long replies() const { return m_replies; }
    void join() {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void run(int fd, const QByteArray &burst, std::chrono::microseconds pause,
             std::chrono::milliseconds length) {
        const auto end = std::chrono::steady_clock::now() + length;
        while (std::chrono::steady_clock::now() < end &&
               writeAll(fd, burst.constData(), size_t(burst.size()), end)) {
            m_replies += burst.size() / 7;
            std::this_thread::sleep_for(pause);
        }
        m_finished = true;
    }

    static bool writeAll(int fd, const char *bytes, size_t count,
                         std::chrono::steady_clock::time_point end) {
        while (count > 0) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            pollfd room{fd, POLLOUT, 0};
            if (::poll(&room, 1, 50) != 1)
                continue;
            if (room.revents & (POLLERR | POLLHUP))
                return false;
            const ssize_t n = ::write(fd, bytes, count);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return false;
            bytes += n;
            count -= size_t(n);
        }
        return true;
    }

    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    std::atomic<long> m_replies{0};
};

// What the window sent to the device, gathered while its event loop runs.
QByteArray readSent(int fd, qsizetype count) {
    QByteArray bytes;
    QDeadlineTimer deadline(5000);
    while (bytes.size() < count && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 5) != 1)
            continue;
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

} // namespace

class FloodTest : public QObject {
    Q_OBJECT
private slots:
    void floodOfRepliesLeavesTheWindowWorking_data();
    void floodOfRepliesLeavesTheWindowWorking();
    void floodOfMegabyteChunksLeavesClockAndScheduleOnTime();
};

void FloodTest::floodOfRepliesLeavesTheWindowWorking_data() {
    // A reply a write, each its own delivery on the network; or bursts of
    // a hundred raw replies that the window takes in as long chunks.
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QByteArray>("burst");
    QTest::addColumn<int>("pauseUs");
    const QByteArray pan = Hex("FF 01 00 59 23 28 A5");
    const QByteArray raw = Hex("FF 01 00 07 00 01 09").repeated(100);
    QTest::newRow("network, angle replies") << false << pan << 100;
    QTest::newRow("serial, angle replies") << true << pan << 100;
    QTest::newRow("network, bursts of raw replies") << false << raw << 1000;
    QTest::newRow("serial, bursts of raw replies") << true << raw << 1000;
}

void FloodTest::floodOfRepliesLeavesTheWindowWorking() {
    QFETCH(bool, serial);
    QFETCH(QByteArray, burst);
    QFETCH(int, pauseUs);
    AppFixture app;
    DeviceListener listener(DeviceAddress);
    PtyPair pty;
    OwnedFd connection;
    int floodFd = -1;
    if (serial) {
        QVERIFY(pty.ok());
        QVERIFY(connectSerial(app, pty));
        floodFd = pty.masterFd();
    } else {
        QVERIFY(listener.listening());
        QVERIFY(chooseTransport(app, QStringLiteral("网络")));
        QVERIFY(typeInto(app.child<QLineEdit>(QStringLiteral("设备IP")),
                         QString::fromLatin1(DeviceAddress)));
        pressConnect(app);
        connection.reset(listener.accept(5000));
        QVERIFY(connection.get() >= 0);
        QTRY_COMPARE(caption(app), DisconnectCaption);
        floodFd = connection.get();
    }

    qsizetype longest = 0;
    int entries = 0;
    connect(&app.window->commLog(), &CommLog::textChanged, [&](const QString &text) {
        longest = qMax(longest, text.size());
        ++entries;
    });
    QSignalSpy clockTicks(app.timer("TmrDateTime"), &QTimer::timeout);
    const MemoryFigures before = processMemory();

    ReplyFlood flood;
    QElapsedTimer floodTime;
    floodTime.start();
    flood.start(floodFd, burst, std::chrono::microseconds(pauseUs), FloodLength);
    QTRY_VERIFY_WITH_TIMEOUT(flood.finished(), 30000);
    const int ticksDuringFlood = clockTicks.count();
    // The clock ticks at the start of each second; under the flood it may
    // lag, not stop.
    const int expectedTicks = int(floodTime.elapsed() / 1000);
    flood.join();
    const MemoryFigures after = processMemory();

    qInfo("%s: %ld replies, %d log entries, %d clock ticks, longest log %lld characters, "
          "VmRSS %lld kB before and %lld kB after, peak %lld kB",
          QTest::currentDataTag(), flood.replies(), entries, ticksDuringFlood, qlonglong(longest),
          before.residentKb, after.residentKb, after.peakKb);
    QVERIFY(flood.replies() > 1000);
    QVERIFY(entries > 0);
    QVERIFY2(ticksDuringFlood >= expectedTicks - 1,
             qPrintable(QStringLiteral("%1 of %2 ticks").arg(ticksDuringFlood).arg(expectedTicks)));
    QVERIFY2(longest < CommLog::Limit, qPrintable(QString::number(longest)));
    QCOMPARE(caption(app), DisconnectCaption);
    if (!UnderAddressSanitizer)
        QVERIFY2(
            after.residentKb - before.residentKb < AllowedGrowthKb,
            qPrintable(QStringLiteral("grew by %1 kB").arg(after.residentKb - before.residentKb)));

    // Still answering the operator: a command goes out after the flood.
    QTest::mouseClick(app.child<QPushButton>(QStringLiteral("开")), Qt::LeftButton);
    const QByteArray lampOn = Hex("FF 00 00 09 00 02 0B");
    if (serial) {
        QCOMPARE(readPty(app, pty, 7).toHex(' '), lampOn.toHex(' '));
    } else {
        const QByteArray got = readSent(connection.get(), 7);
        QCOMPARE(got.toHex(' '), lampOn.toHex(' '));
    }
}

void FloodTest::floodOfMegabyteChunksLeavesClockAndScheduleOnTime() {
    // Chunks that all start with 0xFF are raw replies: their text, three
    // characters a byte, is far too long for the log.
    constexpr int rowCount = 12;
    const QTime start(8, 0, 0);
    AppFixture app;
    DeviceListener listener(DeviceAddress);
    QVERIFY(listener.listening());
    QVERIFY(chooseTransport(app, QStringLiteral("网络")));
    QVERIFY(typeInto(app.child<QLineEdit>(QStringLiteral("设备IP")),
                     QString::fromLatin1(DeviceAddress)));
    pressConnect(app);
    OwnedFd connection(listener.accept(5000));
    QVERIFY(connection.get() >= 0);
    QTRY_COMPARE(caption(app), DisconnectCaption);
    for (int row = 0; row < rowCount; ++row) {
        QVERIFY(armRow(app, row, start.addSecs(1 + row).toString(QStringLiteral("HH:mm:ss")),
                       QStringLiteral("20:00:00"), 0));
    }

    // The clock runs from 08:00:00 at the real pace, its timer the window's.
    app.clock.time = QDateTime(QDate(2024, 2, 3), start);
    app.clock.running.start();
    QSignalSpy clockTicks(app.timer("TmrDateTime"), &QTimer::timeout);
    const MemoryFigures before = processMemory();
    ReplyFlood flood;
    flood.start(connection.get(), QByteArray(1024 * 1024, char(0xFF)),
                std::chrono::microseconds(500), std::chrono::milliseconds((rowCount + 2) * 1000));
    QByteArray sent;
    while (!flood.finished()) {
        QTest::qWait(10);
        char buffer[256];
        const ssize_t n = ::read(connection.get(), buffer, sizeof buffer);
        if (n > 0)
            sent.append(buffer, n);
    }
    const double seconds = app.clock.running.elapsed() / 1000.0;
    const int ticks = clockTicks.count();
    flood.join();
    sent += readSent(connection.get(), 7 * 3 * rowCount - sent.size());

    const MemoryFigures after = processMemory();
    qInfo("%ld megabytes in %.1f s, %d clock ticks (%.1f a second), VmRSS %lld kB before and "
          "%lld kB after, peak %lld kB",
          flood.replies() * 7 / (1 << 20), seconds, ticks, ticks / seconds, before.residentKb,
          after.residentKb, after.peakKb);
    QVERIFY(flood.replies() * 7 > 100 * 1024 * 1024);
    // A tick at the start of each second, none of them lost to the flood.
    QVERIFY2(ticks >= int(seconds) - 1, qPrintable(QString::number(ticks)));
    // Each row's on time went out, once.
    QCOMPARE(sent.count(Hex("FF 00 02 00 00 00 02")), 3 * rowCount);
}

QTEST_MAIN(FloodTest)
#include "tst_flood.moc"
