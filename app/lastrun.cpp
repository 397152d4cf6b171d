#include "app/lastrun.h"

#include "schedule/schedulemodel.h"
#include "schedule/schedulerunner.h"

#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcLastRun, "tarvelo.lastrun", QtWarningMsg)

namespace tarvelo {

namespace {

// The clock face's second, as the scheduler counts it.
QDateTime ClockFace(const QDateTime &time) {
    const QTime t = time.time();
    return QDateTime(time.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

// Whether two records say the same, whenever they were written.
bool SameContent(RunRecord a, const RunRecord &b) {
    a.saved = b.saved;
    return a == b;
}

QList<RowMemory> MemoryOf(const RunRecord &record) {
    QList<RowMemory> memory;
    for (const RunRecord::Row &row : record.rows)
        memory.append({row.row, row.onSecond, row.offSecond, row.doneThrough});
    return memory;
}

} // namespace

LastRun::LastRun(QString path, LinkController &link, ScheduleRunner &runner,
                 const ScheduleModel &schedule, Now now, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_link(link)
    , m_runner(runner)
    , m_now(std::move(now))
    , m_write(this) {
    m_write.setObjectName(QStringLiteral("lastRunWrite"));
    m_write.setSingleShot(true);
    connect(&m_write, &QTimer::timeout, this, [this] { writeNow(RunRecord::Ending::Running); });
    const auto changed = [this] { writeSoon(); };
    connect(&schedule, &QAbstractItemModel::dataChanged, this, changed);
    connect(&runner, &ScheduleRunner::actionWentOut, this, changed);
    connect(&link, &LinkController::stateChanged, this, changed);
}

std::optional<HeldLink> LastRun::resume() {
    m_written = ReadRunRecord(m_path);
    const bool brokenOff = m_written && m_written->ending != RunRecord::Ending::Operator;
    // After 退出程序 nothing is owed; what went out still went out, should
    // the clock have been set back since.
    m_runner.resume(m_written ? MemoryOf(*m_written) : QList<RowMemory>{}, m_now(), brokenOff);
    // From now on the record says that this run goes on.
    m_write.start(FirstWriteDelayMs);
    if (!brokenOff || m_written->transport == RunRecord::Transport::None)
        return std::nullopt;
    return HeldLink{m_written->transport == RunRecord::Transport::Network ? LinkKind::Network
                                                                          : LinkKind::Serial,
                    m_written->peer};
}

void LastRun::end(RunRecord::Ending ending) {
    if (m_ended)
        return;
    m_write.stop();
    writeNow(ending);
    m_ended = true;
}

// After whatever else the change brings about (a lost link's actions held
// again), and once for changes that come together.
void LastRun::writeSoon() {
    if (!m_ended && !m_write.isActive())
        m_write.start(0);
}

void LastRun::writeNow(RunRecord::Ending ending) {
    RunRecord record = current(ending);
    if (m_written && SameContent(record, *m_written))
        return;
    record.saved = ClockFace(m_now());
    if (WriteRunRecord(m_path, record)) {
        m_written = record;
        m_toldUnwritable = false;
    } else if (!std::exchange(m_toldUnwritable, true)) {
        // Once, not at every change: a folder that takes no new file stays so.
        qCWarning(lcLastRun).noquote()
            << m_path << "could not be written; tried again at each change";
    }
}

RunRecord LastRun::current(RunRecord::Ending ending) const {
    RunRecord record;
    record.ending = ending;
    if (const std::optional<HeldLink> held = m_link.heldLink()) {
        record.transport = held->kind == LinkKind::Network ? RunRecord::Transport::Network
                                                           : RunRecord::Transport::Serial;
        record.peer = held->peer;
    }
    for (const RowMemory &row : m_runner.memory())
        record.rows.append({row.row, row.onSecond, row.offSecond, row.doneThrough});
    return record;
}

} // namespace tarvelo
