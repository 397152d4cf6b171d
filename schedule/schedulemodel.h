#pragma once

#include "schedule/rowtext.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace tarvelo {

inline constexpr int ScheduleRowCount = 99;

// A time of day as the clock shows it, in seconds since midnight; NoTime
// for a text that names no second the clock shows.
inline constexpr int NoTime = -1;
inline constexpr int SecondsPerDay = 24 * 3600;

// One of a row's two armed times, as it fires: the row, on or off.
struct ScheduleAction {
    enum Kind { On, Off };
    int row;
    Kind kind;
    bool operator==(const ScheduleAction &) const = default;
};

// One schedule row. Its armed times are the times its text shows, read
// once whenever the row is armed (its text changes, it is ticked, the
// editor's OK), so that the scheduler compares numbers.
struct ScheduleRow {
    QString text;           // shown in the list, saved to 321.ini; holds the mode
    bool ticked = false;    // the row may fire; saved to 322.ini
    int onSecond = NoTime;  // Kai_N, the second of the day of the armed on time
    int offSecond = NoTime; // Guan_N, the same for the off time
    // Counts the times the row was armed: its times start afresh at each.
    quint32 armings = 0;
};

// The schedule: 99 rows in index order, row 0 to row 98. The row list is a
// view of it, the editor writes into it and the scheduler reads its armed
// times; it is the one place the rows live. A row's check state is the
// model's, so the list's check boxes tick and clear it directly.
class ScheduleModel : public QAbstractListModel {
    Q_OBJECT
public:
    // True for a ticked row that can never fire: its text holds no time the
    // clock shows. The list marks such rows.
    static constexpr int CannotFireRole = Qt::UserRole + 1;
    static inline const QString CannotFireTip =
        QStringLiteral("此行没有能触发的时间（时:分:秒，如 18:30:00），不会执行；双击可重新编辑");

    explicit ScheduleModel(QObject *parent = nullptr); // 99 initial rows, unticked

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Only the check state can be set through an index, as a view does.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Rows outside 0 .. 98 read as empty and unticked; setting them does
    // nothing.
    QString rowText(int row) const;
    // The new text arms the row from the times it shows; the check mark
    // stays.
    void setRowText(int row, const QString &text);
    bool isTicked(int row) const;
    // Ticking a row arms it from the times its text shows; the text stays.
    void setTicked(int row, bool ticked);
    QStringList rowTexts() const;
    QList<bool> ticks() const;

    // The armed times as the clock shows them ("18:30:00"); empty for none.
    QString armedOn(int row) const;
    QString armedOff(int row) const;
    // Kai_N and Guan_N, as the editor's OK sets them: a text the clock never
    // shows arms nothing.
    void arm(int row, const QString &onTime, const QString &offTime);
    // Row N, 0 .. 98, as the scheduler reads it at each tick.
    const ScheduleRow &scheduleRow(int row) const { return m_rows[row]; }

    // The editor's OK: row N takes the new text and is ticked, in place, so
    // a view keeps its current row; the other rows keep texts and marks.
    void replaceRow(int row, const QString &text);

    // A row waits to fire: it is ticked and one of its armed times is one
    // the clock shows. It fires every day, so it waits as long as it is
    // ticked.
    bool isArmed(int row) const;
    // Some row waits to fire, so the machine must stay awake for it.
    bool hasArmedRow() const { return m_armedCount > 0; }

signals:
    // hasArmedRow() turned true or false.
    void hasArmedRowChanged(bool hasArmedRow);

private:
    bool holds(int row) const { return row >= 0 && row < ScheduleRowCount; }
    void armFromText(int row);
    void setArmedTimes(int row, int on, int off);
    void rowChanged(int row);
    void noteWhetherArmed(int row);

    std::array<ScheduleRow, ScheduleRowCount> m_rows;
    std::array<bool, ScheduleRowCount> m_armed{}; // isArmed(), as last noted
    int m_armedCount = 0;
};

} // namespace tarvelo
