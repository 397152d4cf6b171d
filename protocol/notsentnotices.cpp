/*
 * Decides for each settled frame whether the log gets a notice: reasonToTell finds the reason,
 * tell applies the time limit. The limit is shared by all reasons, so a different reason within
 * the second stays untold. Sent frames must come through here too, since an operator's frame
 * clears the remembered movement.
 */
#include "protocol/notsentnotices.h"

#include <utility>

namespace tarvelo {

QString NotSentText(NotSentReason reason) {
    switch (reason) {
    case NotSentReason::NotConnected:
        return QStringLiteral("未连接设备");
    case NotSentReason::Rebuilding:
        return QStringLiteral("正在重新连接");
    case NotSentReason::LinkFailed:
        return QStringLiteral("链路写入失败");
    }
    return QString();
}

void NotSentNotices::settled(const Frame &frame, FrameOrigin origin, SendOutcome outcome,
                             bool rebuilding, const QDateTime &now) {
    if (const std::optional<NotSentReason> reason =
            reasonToTell(frame, origin, outcome, rebuilding))
        tell(*reason, now);
}

std::optional<NotSentReason> NotSentNotices::reasonToTell(const Frame &frame, FrameOrigin origin,
                                                          SendOutcome outcome, bool rebuilding) {
    const bool operatorFrame = origin == FrameOrigin::Operator;
    const std::optional<quint8> movement =
        operatorFrame ? std::exchange(m_movementNotSent, std::nullopt) : std::nullopt;
    if (outcome == SendOutcome::Sent)
        return std::nullopt;
    if (operatorFrame && IsMoveFrame(frame))
        m_movementNotSent = frame[1];
    // Tested before the origin, so a failed write gives a reason for scheduled and joystick frames
    // and for stops too.
    if (outcome == SendOutcome::LinkFailed)
        return NotSentReason::LinkFailed;
    // With no movement remembered the comparison is false, so a stop on its own is told.
    if (!operatorFrame || (IsStopFrame(frame) && movement == frame[1]))
        return std::nullopt;
    return rebuilding ? NotSentReason::Rebuilding : NotSentReason::NotConnected;
}

void NotSentNotices::tell(NotSentReason reason, const QDateTime &now) {
    // A clock set back counts as a second gone by.
    if (m_lastTold && *m_lastTold <= now && m_lastTold->msecsTo(now) < IntervalMs)
        return;
    // Untold notices leave this time alone: of failures at 0, 600 and 1200 ms, the first and third
    // are told.
    m_lastTold = now;
    m_log.appendNotice(Label, NotSentText(reason) + QStringLiteral("，") +
                                  now.toString(QStringLiteral("HH:mm:ss")));
}

} // namespace tarvelo
