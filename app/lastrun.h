#pragma once

#include "link/linkcontroller.h"
#include "state/runrecord.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace tarvelo {

class ScheduleModel;
class ScheduleRunner;

// The run record (lastrun.txt, beside the state files) as the program keeps
// it: read once at the start, after the state files; written a moment after
// what it holds changes (the link taken up or down, an action that went
// out, a row armed or cleared) and at the end, and never while nothing
// happens. A start after an end nobody chose (a crash, a kill, the system's
// end) takes up from it the link and what fell due meanwhile; a start
// after 退出程序 takes up nothing.
class LastRun : public QObject {
    Q_OBJECT
public:
    using Now = std::function<QDateTime()>;

    // The first write waits this long, so that it stays off the way to the
    // first painted window.
    static constexpr int FirstWriteDelayMs = 1000;

    LastRun(QString path, LinkController &link, ScheduleRunner &runner,
            const ScheduleModel &schedule, Now now, QObject *parent = nullptr);

    // At the start, once the rows are loaded: after an end nobody chose,
    // what the last run owes is handed to the runner and its link is the
    // one to take up again; otherwise nothing is owed and no link.
    std::optional<HeldLink> resume();
    // The program ends, by the operator's choice or the system's: written
    // now with the link as it still is, and not again in this run.
    void end(RunRecord::Ending ending);

    // The pause before a write: "lastRunWrite".
    QTimer *writeTimer() { return &m_write; }

private:
    void writeSoon();
    void writeNow(RunRecord::Ending ending);
    RunRecord current(RunRecord::Ending ending) const;

    QString m_path;
    LinkController &m_link;
    ScheduleRunner &m_runner;
    Now m_now;
    QTimer m_write;
    std::optional<RunRecord> m_written; // as last read or written
    bool m_ended = false;
    bool m_toldUnwritable = false;
};

} // namespace tarvelo
