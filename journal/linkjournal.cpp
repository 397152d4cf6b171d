/*
 * Hands each link event straight to the journal as a fixed phrase, a space and the peer text
 * unchanged; every phrase begins with 链路, so one search finds them all.
 */
#include "journal/linkjournal.h"

#include "journal/journal.h"

namespace tarvelo {

void LinkJournal::connected(const QString &peer) {
    m_journal.record(QStringLiteral("链路接通 ") + peer);
}

void LinkJournal::lost(const QString &peer) {
    m_journal.record(QStringLiteral("链路中断 ") + peer);
}

void LinkJournal::restored(const QString &peer) {
    m_journal.record(QStringLiteral("链路恢复 ") + peer);
}

void LinkJournal::takenDown(const QString &peer) {
    m_journal.record(QStringLiteral("链路断开 ") + peer);
}

void LinkJournal::resumed(const QString &peer) {
    m_journal.record(QStringLiteral("链路续接 ") + peer);
}

} // namespace tarvelo
