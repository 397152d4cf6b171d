/*
 * Passes the schedule's armed state to the sleep inhibitor and writes the inhibitor's answers to
 * the journal. All the work is in the connections, which end with this object.
 */
#include "app/schedulesleephold.h"

#include "journal/journal.h"
#include "journal/journalevents.h"
#include "schedule/schedulemodel.h"
#include "session/sleepinhibitor.h"

#include <utility>

namespace tarvelo {

ScheduleSleepHold::ScheduleSleepHold(const ScheduleModel &schedule, SleepInhibitor &inhibitor,
                                     Journal &journal, QObject *parent)
    : QObject(parent)
    , m_journal(journal) {
    connect(&schedule, &ScheduleModel::hasArmedRowChanged, this,
            [&inhibitor](bool armed) { inhibitor.setWanted(armed); });
    connect(&inhibitor, &SleepInhibitor::held, this,
            [this] { m_journal.record(JournalEvent::SleepBlocked(Reason)); });
    connect(&inhibitor, &SleepInhibitor::released, this,
            [this] { m_journal.record(JournalEvent::SleepBlockReleased()); });
    // A machine without logind asks again at every armed row; once is news.
    connect(&inhibitor, &SleepInhibitor::refused, this, [this](const QString &why) {
        // The exchange yields the old value: false at the first refusal, which is recorded, true
        // at later ones.
        if (!std::exchange(m_toldRefused, true))
            m_journal.record(JournalEvent::SleepBlockRefused(why));
    });
    // The signal tells only of changes, so the present state is passed on here, after the
    // connections, so that an immediate answer is journaled too.
    inhibitor.setWanted(schedule.hasArmedRow());
}

} // namespace tarvelo
