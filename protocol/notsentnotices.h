#pragma once

#include "protocol/commlog.h"
#include "protocol/frame.h"
#include "protocol/transmitter.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarvelo {

// Why a frame went nowhere.
enum class NotSentReason {
    NotConnected, // no link chosen, or not connected (yet)
    Rebuilding,   // the link was lost and is being rebuilt
    LinkFailed,   // the link did not take the frame
};

// The words of a notice: "未连接设备", "正在重新连接", "链路写入失败".
QString NotSentText(NotSentReason reason);

// Tells the operator in the log panel that a command went nowhere, as one
// notice naming why (no box: nobody may be there to close it), at most one
// a second: a press of 开 during a rebuild would otherwise leave no trace.
// The operator's frames say so while no link is up; any frame the link
// failed to take says so. The stop that ends a movement which itself went
// nowhere adds nothing, so that a press of the pad gives one line however
// long it is held.
class NotSentNotices {
public:
    static constexpr qint64 IntervalMs = 1000;
    static inline const QString Label = QStringLiteral("==指令未发送：");

    explicit NotSentNotices(CommLog &log)
        : m_log(log) {}

    // What became of a frame at `now` (the time the clock shows);
    // `rebuilding` says whether a lost link is being rebuilt.
    void settled(const Frame &frame, FrameOrigin origin, SendOutcome outcome, bool rebuilding,
                 const QDateTime &now);

private:
    std::optional<NotSentReason> reasonToTell(const Frame &frame, FrameOrigin origin,
                                              SendOutcome outcome, bool rebuilding);
    void tell(NotSentReason reason, const QDateTime &now);

    CommLog &m_log;
    std::optional<QDateTime> m_lastTold;
    // The address of the operator's movement that went nowhere last, until
    // another of the operator's frames settles.
    std::optional<quint8> m_movementNotSent;
};

} // namespace tarvelo
