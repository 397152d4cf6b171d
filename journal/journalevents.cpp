#include "journal/journalevents.h"

#include "journal/journal.h"
#include "protocol/commlog.h"

namespace tarvelo {

namespace JournalEvent {

namespace {

QString OriginWord(FrameOrigin origin) {
    switch (origin) {
    case FrameOrigin::Operator:
        return QStringLiteral("手动");
    case FrameOrigin::Schedule:
        return QStringLiteral("定时");
    case FrameOrigin::LateSchedule:
        return QStringLiteral("定时补发");
    case FrameOrigin::Joystick:
        return QStringLiteral("摇杆");
    }
    // Reached by a value that no case names, so the line still gets a word.
    return QStringLiteral("未知");
}

// Compares against the CommLog labels that DecodeReply puts in its entries; any other label gets
// the plain word.
QString ReplyWord(const QString &logLabel) {
    if (logLabel == CommLog::PanLabel)
        return QStringLiteral("接收(水平角度)");
    if (logLabel == CommLog::TiltLabel)
        return QStringLiteral("接收(垂直角度)");
    return QStringLiteral("接收");
}

} // namespace

QString Started(const QString &stateFolder) {
    return QStringLiteral("启动 ") + stateFolder;
}

QString Sent(const Frame &frame, FrameOrigin origin) {
    return QStringLiteral("发送(") + OriginWord(origin) + QStringLiteral(") ") +
           ByteText(frame).trimmed();
}

QString Received(const QString &logLabel, const QString &content, qsizetype leftOutBytes) {
    QString event = ReplyWord(logLabel) + u' ' + content.trimmed();
    // The caller does the cutting: a 100-byte chunk shown up to ReplyBytesShown, 64, comes with
    // leftOutBytes 36.
    if (leftOutBytes > 0)
        event += QStringLiteral(" …（另有 %1 字节）").arg(leftOutBytes);
    return event;
}

QString ScheduledAction(const QString &rowAndDueTime) {
    return QStringLiteral("定时 ") + rowAndDueTime;
}

QString LateAction(const QString &rowAndDueTime) {
    return QStringLiteral("定时补发 ") + rowAndDueTime;
}

QString Saved(const QString &fileName, bool saved) {
    return QStringLiteral("保存 ") + fileName +
           (saved ? QStringLiteral(" 成功") : QStringLiteral(" 失败"));
}

QString AnotherCopyStarted() {
    return QStringLiteral("另一副本启动，本窗口转到前台");
}

QString SleepBlocked(const QString &reason) {
    return QStringLiteral("休眠阻止 ") + reason;
}

QString SleepBlockReleased() {
    return QStringLiteral("休眠阻止解除");
}

QString SleepBlockRefused(const QString &why) {
    return QStringLiteral("休眠阻止不可用 ") + why;
}

QString Ended() {
    return QStringLiteral("退出");
}

} // namespace JournalEvent

} // namespace tarvelo
