#pragma once

#include <QStringList>

#include <functional>
#include <memory>

class QThread;

namespace tarvelo {

// The port search of the start-up, run on a thread of its own from
// construction on, so that it goes on while the window is built. The
// search's trial opens use port objects of that thread alone. take() waits
// for it and hands over what it found. A thread that cannot be started
// leaves the search to take().
class PortSearch {
public:
    using Search = std::function<QStringList()>;

    explicit PortSearch(Search search = &SearchSystemPorts);
    ~PortSearch(); // waits for the search

    PortSearch(const PortSearch &) = delete;
    PortSearch &operator=(const PortSearch &) = delete;

    // The names found; waits for the search to end. Once: later calls give
    // an empty list.
    QStringList take();

private:
    // SerialLink::SearchSerialPorts.
    static QStringList SearchSystemPorts();

    Search m_search;
    QStringList m_found;
    bool m_done = false; // written by the search's thread, read after it ended
    bool m_taken = false;
    std::unique_ptr<QThread> m_thread;
};

} // namespace tarvelo
