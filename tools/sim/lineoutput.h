#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <thread>

namespace tarvelo::sim {

// The log on standard output. A thread of its own writes the lines, so a
// reader that stops reading never holds up the device: while the output is
// not taken, lines wait up to BacklogBytes and the ones after are dropped;
// once it moves again, one line tells how many were dropped, in their place.
// If the output goes away altogether, the log stops and the device goes on.
class LineOutput {
public:
    static constexpr qsizetype BacklogBytes = 64 * 1024;

    // Writes to the file descriptor fd, which stays open.
    explicit LineOutput(int fd);
    // Gives the last lines a moment to leave, but does not wait for a
    // reader that takes nothing.
    ~LineOutput();
    LineOutput(const LineOutput &) = delete;
    LineOutput &operator=(const LineOutput &) = delete;

    // Never waits for the output.
    void print(const QString &line);

private:
    struct Queue;
    static void WriteLines(int fd, const std::shared_ptr<Queue> &queue);

    // Shared with the writing thread, which may outlive this object.
    std::shared_ptr<Queue> m_queue;
    std::thread m_writer;
};

} // namespace tarvelo::sim
