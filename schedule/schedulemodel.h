#pragma once

#include "rowtext.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace tarvelo {

inline constexpr int ScheduleRowCount = 99;

// One of a row's two armed times, as it fires: the row, on or off.
struct ScheduleAction {
    enum Kind { On, Off };
    int row;
    Kind kind;
    bool operator==(const ScheduleAction &) const = default;
};

// One schedule row. The times in its text and its armed times are separate
// copies: an edit sets both, firing spends only the armed one, and a
// restart brings back the text but no armed time.
struct ScheduleRow {
    QString text;        // shown in the list, saved to 321.ini; holds the mode
    bool ticked = false; // the row may fire; saved to 322.ini
    QString armedOn;     // Kai_N: empty at start, a time once edited, "0" once fired
    QString armedOff;    // Guan_N, the same for the off time
};

// The schedule: 99 rows in index order, row 0 to row 98. The row list is a
// view of it, the editor writes into it and the scheduler reads and spends
// its armed times; it is the one place the rows live. A row's check state
// is the model's, so the list's check boxes tick and clear it directly.
class ScheduleModel : public QAbstractListModel {
    Q_OBJECT
public:
    // An armed time that fired; like an empty text it never fires again.
    static inline const QString SpentTime = QStringLiteral("0");

    explicit ScheduleModel(QObject *parent = nullptr); // 99 initial rows, unticked

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Only the check state can be set through an index, as a view does.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Rows outside 0 .. 98 read as empty and unticked; setting them does
    // nothing.
    QString rowText(int row) const;
    void setRowText(int row, const QString &text); // check mark unchanged
    bool isTicked(int row) const;
    void setTicked(int row, bool ticked); // text unchanged
    QStringList rowTexts() const;
    QList<bool> ticks() const;

    QString armedOn(int row) const;
    QString armedOff(int row) const;
    QString armedTime(const ScheduleAction &time) const;
    // Kai_N and Guan_N, as the editor's OK sets them.
    void arm(int row, const QString &onTime, const QString &offTime);
    // The armed time has fired: it is spent until the row is armed again.
    void spend(const ScheduleAction &time);

    // The editor's OK: row N takes the new text and is ticked, in place, so
    // a view keeps its current row; the other rows keep texts and marks.
    void replaceRow(int row, const QString &text);

    // A row waits to fire: it is ticked and one of its armed times is one
    // the clock can still show (neither empty nor spent).
    bool isArmed(int row) const;
    // Some row waits to fire, so the machine must stay awake for it.
    bool hasArmedRow() const { return m_armedCount > 0; }

signals:
    // hasArmedRow() turned true or false.
    void hasArmedRowChanged(bool hasArmedRow);

private:
    bool holds(int row) const { return row >= 0 && row < ScheduleRowCount; }
    void rowChanged(int row);
    void noteWhetherArmed(int row);

    std::array<ScheduleRow, ScheduleRowCount> m_rows;
    std::array<bool, ScheduleRowCount> m_armed{}; // isArmed(), as last noted
    int m_armedCount = 0;
};

} // namespace tarvelo
