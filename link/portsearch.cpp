#include "link/portsearch.h"

#include "link/seriallink.h"

#include <QThread>

#include <utility>

namespace tarvelo {

PortSearch::PortSearch(Search search)
    : m_search(std::move(search))
    , m_thread(QThread::create([this] {
        m_found = m_search();
        m_done = true;
    })) {
    // A QThread, not a bare one: the trial opens' port objects use their
    // thread's event dispatcher.
    m_thread->setObjectName(QStringLiteral("port search"));
    m_thread->start();
}

PortSearch::~PortSearch() {
    m_thread->wait();
}

QStringList PortSearch::SearchSystemPorts() {
    return SerialLink::SearchSerialPorts();
}

QStringList PortSearch::take() {
    // The end of the thread orders its writes before what follows here.
    m_thread->wait();
    if (m_taken)
        return QStringList();
    m_taken = true;
    if (!m_done) // the thread never ran
        m_found = m_search();
    return std::exchange(m_found, QStringList());
}

} // namespace tarvelo
