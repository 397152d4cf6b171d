#include "tools/sim/lineoutput.h"

#include <QByteArray>
#include <QTime>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <utility>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tarvelo::sim {

struct LineOutput::Queue {
    std::mutex mutex;
    std::condition_variable changed;
    QByteArray waiting; // whole lines, each with its '\n'
    qint64 dropped = 0; // lines dropped since the writer last took `waiting`
    bool closing = false;
    bool finished = false; // the writer has ended: closed, or the output failed
};

namespace {

constexpr std::chrono::milliseconds ExitGrace(500);

// Blocks while nobody reads; false once the output is gone.
bool WriteAll(int fd, const QByteArray &bytes) {
    qsizetype at = 0;
    while (at < bytes.size()) {
#ifdef Q_OS_WIN
        const int wrote = _write(fd, bytes.constData() + at, unsigned(bytes.size() - at));
#else
        const ssize_t wrote = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
#endif
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        at += wrote;
    }
    return true;
}

QByteArray DroppedLine(qint64 count) {
    return QStringLiteral("%1 log  %2 lines dropped: the output was not read\n")
        .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")))
        .arg(count)
        .toUtf8();
}

} // namespace

LineOutput::LineOutput(int fd)
    : m_queue(std::make_shared<Queue>())
    , m_writer(&LineOutput::WriteLines, fd, m_queue) {}

LineOutput::~LineOutput() {
    std::unique_lock lock(m_queue->mutex);
    m_queue->closing = true;
    m_queue->changed.notify_all();
    const bool done =
        m_queue->changed.wait_for(lock, ExitGrace, [this] { return m_queue->finished; });
    lock.unlock();
    // A writer still stuck in write() ends with the process.
    if (done)
        m_writer.join();
    else
        m_writer.detach();
}

void LineOutput::print(const QString &line) {
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    const std::lock_guard lock(m_queue->mutex);
    Queue &queue = *m_queue;
    // Once one line is dropped, all are until the writer takes the backlog,
    // so the line that counts them stands where they would have been.
    const bool full =
        !queue.waiting.isEmpty() && queue.waiting.size() + bytes.size() > BacklogBytes;
    if (queue.finished || queue.dropped > 0 || full) {
        ++queue.dropped;
        return;
    }
    queue.waiting += bytes;
    queue.changed.notify_all();
}

void LineOutput::WriteLines(int fd, const std::shared_ptr<Queue> &queue) {
    std::unique_lock lock(queue->mutex);
    for (;;) {
        queue->changed.wait(lock, [&] { return !queue->waiting.isEmpty() || queue->closing; });
        if (queue->waiting.isEmpty())
            break;
        QByteArray text = std::exchange(queue->waiting, {});
        const qint64 dropped = std::exchange(queue->dropped, 0);
        lock.unlock();
        if (dropped > 0)
            text += DroppedLine(dropped);
        const bool written = WriteAll(fd, text);
        lock.lock();
        if (!written) {
            std::fputs("tarvelo-sim: standard output is closed; the log stops here\n", stderr);
            break;
        }
    }
    queue->finished = true;
    queue->changed.notify_all();
}

} // namespace tarvelo::sim
