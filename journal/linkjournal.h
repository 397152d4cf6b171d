#pragma once

#include <QString>

namespace tarvelo {

class Journal;

// The link's ups and downs as journal lines, one for each that the link
// tells of. A peer is the port ("ttyUSB0") or the address with its port
// ("192.168.1.7:4196").
class LinkJournal {
public:
    explicit LinkJournal(Journal &journal)
        : m_journal(journal) {}

    // The operator's connect brought the link up: "链路接通".
    void connected(const QString &peer);
    // The link went away by itself: "链路中断".
    void lost(const QString &peer);
    // The link is back after a loss: "链路恢复".
    void restored(const QString &peer);
    // The operator took the link down, up or being rebuilt: "链路断开".
    void takenDown(const QString &peer);
    // The link of a run that ended without the operator's choice is made
    // again at the start: "链路续接".
    void resumed(const QString &peer);

private:
    Journal &m_journal;
};

} // namespace tarvelo
