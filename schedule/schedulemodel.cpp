#include "schedule/schedulemodel.h"

#include "schedule/timecheck.h"

#include <QTime>

namespace tarvelo {

namespace {

int SecondOfDay(const std::optional<QString> &text) {
    const std::optional<QTime> time = text ? FiringTime(*text) : std::nullopt;
    return time ? time->msecsSinceStartOfDay() / 1000 : NoTime;
}

QString ClockText(int second) {
    return second == NoTime ? QString()
                            : QTime::fromMSecsSinceStartOfDay(second * 1000)
                                  .toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

ScheduleModel::ScheduleModel(QObject *parent)
    : QAbstractListModel(parent) {
    for (int row = 0; row < ScheduleRowCount; ++row) {
        m_rows[row].text = InitialRowText(row);
        armFromText(row);
    }
}

// A valid parent is itself a row, and rows have no children.
int ScheduleModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ScheduleRowCount;
}

QVariant ScheduleModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !holds(index.row()))
        return {};
    const ScheduleRow &row = m_rows[index.row()];
    const bool cannotFire = row.ticked && !isArmed(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.text;
    case Qt::CheckStateRole:
        return row.ticked ? Qt::Checked : Qt::Unchecked;
    case CannotFireRole:
        return cannotFire;
    case Qt::ToolTipRole:
        return cannotFire ? QVariant(CannotFireTip) : QVariant();
    default:
        return {};
    }
}

bool ScheduleModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || !holds(index.row()) || role != Qt::CheckStateRole)
        return false;
    // A partly checked value clears the tick. An unchanged tick still returns true, but setTicked
    // then emits nothing.
    setTicked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags ScheduleModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
           Qt::ItemNeverHasChildren;
}

QString ScheduleModel::rowText(int row) const {
    return holds(row) ? m_rows[row].text : QString();
}

void ScheduleModel::setRowText(int row, const QString &text) {
    if (!holds(row) || m_rows[row].text == text)
        return;
    m_rows[row].text = text;
    armFromText(row);
    rowChanged(row);
}

bool ScheduleModel::isTicked(int row) const {
    return holds(row) && m_rows[row].ticked;
}

void ScheduleModel::setTicked(int row, bool ticked) {
    if (!holds(row) || m_rows[row].ticked == ticked)
        return;
    m_rows[row].ticked = ticked;
    if (ticked)
        armFromText(row);
    rowChanged(row);
}

// Entry n is row n, here and in ticks, so the two lists match by position.
QStringList ScheduleModel::rowTexts() const {
    QStringList texts;
    for (const ScheduleRow &row : m_rows)
        texts.append(row.text);
    return texts;
}

QList<bool> ScheduleModel::ticks() const {
    QList<bool> marks;
    for (const ScheduleRow &row : m_rows)
        marks.append(row.ticked);
    return marks;
}

QString ScheduleModel::armedOn(int row) const {
    return holds(row) ? ClockText(m_rows[row].onSecond) : QString();
}

QString ScheduleModel::armedOff(int row) const {
    return holds(row) ? ClockText(m_rows[row].offSecond) : QString();
}

void ScheduleModel::arm(int row, const QString &onTime, const QString &offTime) {
    if (!holds(row))
        return;
    setArmedTimes(row, SecondOfDay(onTime), SecondOfDay(offTime));
    noteWhetherArmed(row);
    // The view marks a ticked row that cannot fire.
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {CannotFireRole, Qt::ToolTipRole});
}

void ScheduleModel::replaceRow(int row, const QString &text) {
    if (!holds(row))
        return;
    m_rows[row].text = text;
    m_rows[row].ticked = true;
    armFromText(row);
    rowChanged(row);
}

bool ScheduleModel::isArmed(int row) const {
    if (!isTicked(row))
        return false;
    const ScheduleRow &r = m_rows[row];
    return r.onSecond != NoTime || r.offSecond != NoTime;
}

// What the text shows is read once here, not at every tick.
void ScheduleModel::armFromText(int row) {
    const RowTimeTexts times = ReadRowTimes(m_rows[row].text);
    setArmedTimes(row, SecondOfDay(times.onTime), SecondOfDay(times.offTime));
}

void ScheduleModel::setArmedTimes(int row, int on, int off) {
    ScheduleRow &r = m_rows[row];
    r.onSecond = on;
    r.offSecond = off;
    ++r.armings;
}

void ScheduleModel::rowChanged(int row) {
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed,
                     {Qt::DisplayRole, Qt::CheckStateRole, CannotFireRole, Qt::ToolTipRole});
    noteWhetherArmed(row);
}

// Kept row by row, so that a change costs one row's look and the signal
// comes only when the whole schedule turns from waiting to idle or back.
void ScheduleModel::noteWhetherArmed(int row) {
    const bool armed = isArmed(row);
    if (m_armed[row] == armed)
        return;
    m_armed[row] = armed;
    const bool hadArmedRow = hasArmedRow();
    m_armedCount += armed ? 1 : -1;
    if (hasArmedRow() != hadArmedRow)
        emit hasArmedRowChanged(hasArmedRow());
}

} // namespace tarvelo
