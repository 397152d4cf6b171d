#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tarvelo {

// The texts of the schedule's rows: what a row shows and what is saved of it,
// and the mode read back from it.

// "00:00:00": both times of an initial row, and of a row that names none.
QString InitialTime();

// "NN 开：00:00:00   关：00:00:00   自动巡航：NO"
QString InitialRowText(int row);

// A row's index as its text starts with it: "05", "10".
QString RowIndexText(int row);

// The row text the editor writes: index ("05", "10"), " 开：" on time,
// "   关：" off time, "   运动模式：" mode name; the times exactly as typed.
QString EditedRowText(int row, const QString &onTime, const QString &offTime,
                      const QString &modeName);

// "无巡航", "巡迹一" .. "巡迹八", "巡航": the editor's mode names by code 0 .. 9.
const QStringList &ModeNames();

// The mode code (0 .. 9) that a row's text ends with: the text split at
// ASCII and full-width colons, piece 7 compared with the nine mode names.
// Fewer than eight pieces, more than eight, or no match give 0.
int LookupRowMode(const QString &rowText);

// What a row's text says of it, for the editor to show: its on and off time
// and the code of its mode's name.
struct RowFields {
    QString onTime;
    QString offTime;
    int modeCode = 0;
};

// The times as a row's text holds them, between the labels " 开：",
// "   关：" and the mode's label, without the spaces around them; nothing for
// a time whose label the text lacks.
struct RowTimeTexts {
    std::optional<QString> onTime;
    std::optional<QString> offTime;
};
RowTimeTexts ReadRowTimes(const QString &rowText);

// The times are read between the labels " 开：", "   关：" and the mode's
// label ("   运动模式：", or "   自动巡航：" in an initial row), without the
// spaces around them; the mode by its name after the label. A row the editor
// wrote gives back what it was written from. A time without its label reads
// as 00:00:00, and a name that is none of the modes' (an initial row's "NO")
// as 0, no motion, as the scheduler takes it.
RowFields ReadRowFields(const QString &rowText);

} // namespace tarvelo
