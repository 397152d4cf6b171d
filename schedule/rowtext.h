#pragma once

#include <QString>
#include <QStringList>

namespace tarvelo {

// The texts of the schedule's rows: what a row shows and what is saved of it,
// and the mode read back from it.

// "NN 开：00:00:00   关：00:00:00   自动巡航：NO"
QString InitialRowText(int row);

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

} // namespace tarvelo
