#include "schedulemodel.h"

#include "timecheck.h"

namespace tarvelo {

ScheduleModel::ScheduleModel(QObject *parent)
    : QAbstractListModel(parent) {
    for (int row = 0; row < ScheduleRowCount; ++row)
        m_rows[row].text = InitialRowText(row);
}

int ScheduleModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ScheduleRowCount;
}

QVariant ScheduleModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !holds(index.row()))
        return {};
    const ScheduleRow &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.text;
    case Qt::CheckStateRole:
        return row.ticked ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool ScheduleModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || !holds(index.row()) || role != Qt::CheckStateRole)
        return false;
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
    rowChanged(row);
}

bool ScheduleModel::isTicked(int row) const {
    return holds(row) && m_rows[row].ticked;
}

void ScheduleModel::setTicked(int row, bool ticked) {
    if (!holds(row) || m_rows[row].ticked == ticked)
        return;
    m_rows[row].ticked = ticked;
    rowChanged(row);
}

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
    return holds(row) ? m_rows[row].armedOn : QString();
}

QString ScheduleModel::armedOff(int row) const {
    return holds(row) ? m_rows[row].armedOff : QString();
}

QString ScheduleModel::armedTime(const ScheduleAction &time) const {
    return time.kind == ScheduleAction::On ? armedOn(time.row) : armedOff(time.row);
}

void ScheduleModel::arm(int row, const QString &onTime, const QString &offTime) {
    if (!holds(row))
        return;
    m_rows[row].armedOn = onTime;
    m_rows[row].armedOff = offTime;
    noteWhetherArmed(row);
}

void ScheduleModel::spend(const ScheduleAction &time) {
    if (!holds(time.row))
        return;
    ScheduleRow &row = m_rows[time.row];
    (time.kind == ScheduleAction::On ? row.armedOn : row.armedOff) = SpentTime;
    noteWhetherArmed(time.row);
}

void ScheduleModel::replaceRow(int row, const QString &text) {
    if (!holds(row))
        return;
    m_rows[row].text = text;
    m_rows[row].ticked = true;
    rowChanged(row);
}

bool ScheduleModel::isArmed(int row) const {
    if (!isTicked(row))
        return false;
    const ScheduleRow &r = m_rows[row];
    return FiringTime(r.armedOn).has_value() || FiringTime(r.armedOff).has_value();
}

void ScheduleModel::rowChanged(int row) {
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::CheckStateRole});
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
