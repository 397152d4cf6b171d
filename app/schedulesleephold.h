#pragma once

#include <QObject>
#include <QString>

namespace tarvelo {

class Journal;
class ScheduleModel;
class SleepInhibitor;

// While a row of the schedule waits to fire, the machine is kept from idle
// sleep: a desk PC that suspends after half an hour would otherwise switch
// the lamp only when somebody next touches it. The journal says when the
// hold is taken and let go, and once in a run that the system gave none.
class ScheduleSleepHold : public QObject {
    Q_OBJECT
public:
    // What the system shows beside the hold.
    static inline const QString Reason = QStringLiteral("定时任务等待执行");

    ScheduleSleepHold(const ScheduleModel &schedule, SleepInhibitor &inhibitor, Journal &journal,
                      QObject *parent = nullptr);

private:
    Journal &m_journal;
    bool m_toldRefused = false;
};

} // namespace tarvelo
