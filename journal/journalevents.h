#pragma once

#include "protocol/frame.h"
#include "protocol/transmitter.h"

#include <QString>

namespace tarvelo {

// The journal's words for what the program does: short, Chinese like the
// rest of the program, and each starting with a word to search for
// (启动, 链路, 发送, 接收, 定时, 定时补发, 保存, 退出, 另一副本, 休眠阻止).
namespace JournalEvent {

// The raw bytes of a longer reply are cut to this many in its line.
inline constexpr qsizetype ReplyBytesShown = 64;

QString Started(const QString &stateFolder);
// "发送(定时) FF 01 02 00 00 00 03": the log panel's hex, by who asked for it.
QString Sent(const Frame &frame, FrameOrigin origin);
// A decoded reply by its log panel entry; `leftOutBytes` of the chunk were
// not shown in it.
QString Received(const QString &logLabel, const QString &content, qsizetype leftOutBytes = 0);
// A scheduled action carried out at its time, by the row and that time:
// "定时 05 开：18:30:00", before its frames.
QString ScheduledAction(const QString &rowAndDueTime);
// A scheduled action carried out late, by the row and the time it was due
// as the log panel names them: "定时补发 05 开：18:30:00".
QString LateAction(const QString &rowAndDueTime);
QString Saved(const QString &fileName, bool saved);
QString AnotherCopyStarted();
// The machine is kept from idle sleep, and why; no longer; or the system
// gave no hold, in its words: "休眠阻止 …", "休眠阻止解除", "休眠阻止不可用 …".
QString SleepBlocked(const QString &reason);
QString SleepBlockReleased();
QString SleepBlockRefused(const QString &why);
QString Ended();

} // namespace JournalEvent

} // namespace tarvelo
