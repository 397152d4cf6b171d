/*
 * Turns a link status value into the Chinese words for the operator. LinkStatusText picks the
 * sentence by the status kind and hands a failed connect on to ConnectFailedText, which either has
 * a whole sentence for the error or joins a serial or network opening to a short reason. The text
 * stays split around the peer throughout, so the caller can shorten that part alone. Nothing is
 * stored here: the same status gives the same text.
 */
#include "link/linkstatus.h"

namespace tarvelo {

namespace {

// Why a connect failed, short enough that a 15-character address and the
// words around it fit the status box whole.
QString FailureReason(LinkError error) {
    switch (error) {
    case LinkError::PortMissing:
        return QStringLiteral("串口不存在");
    case LinkError::PortBusy:
        return QStringLiteral("已被占用");
    case LinkError::PortNotAllowed:
        return QStringLiteral("无权访问");
    case LinkError::NotASerialPort:
        return QStringLiteral("不是串口设备");
    case LinkError::PortFailed:
        return QStringLiteral("串口出错");
    case LinkError::PortGone:
        return QStringLiteral("串口已消失");
    case LinkError::Refused:
        return QStringLiteral("连接被拒绝");
    case LinkError::Unreachable:
        return QStringLiteral("网络不可达");
    case LinkError::NoAnswer:
        return QStringLiteral("设备无应答");
    case LinkError::ClosedByDevice:
        return QStringLiteral("被设备关闭");
    case LinkError::NetworkNotAllowed:
        return QStringLiteral("无网络权限");
    // NoPortChosen, PortNameInvalid, NoHost and HostInvalid get whole sentences in
    // ConnectFailedText before a reason is asked for. They are listed here, with no default, so
    // that a compiler's switch warning can point out a newly added error.
    case LinkError::None:
    case LinkError::NoPortChosen:
    case LinkError::PortNameInvalid:
    case LinkError::NoHost:
    case LinkError::HostInvalid:
    case LinkError::NetworkFailed:
        break;
    }
    return QStringLiteral("网络错误");
}

bool IsSerialError(LinkError error) {
    switch (error) {
    case LinkError::NoPortChosen:
    case LinkError::PortNameInvalid:
    case LinkError::PortMissing:
    case LinkError::PortBusy:
    case LinkError::PortNotAllowed:
    case LinkError::NotASerialPort:
    case LinkError::PortFailed:
    case LinkError::PortGone:
        return true;
    // A new serial error has to be added above, or it lands here and is worded as a network
    // failure.
    default:
        return false;
    }
}

StatusText ConnectFailedText(LinkError error, const QString &peer) {
    switch (error) {
    case LinkError::NoPortChosen:
        return {QStringLiteral("无法打开串口：未选择串口"), {}, {}};
    case LinkError::NoHost:
        return {QStringLiteral("无法连接：未填写 IP 地址"), {}, {}};
    case LinkError::PortNameInvalid:
        return {QStringLiteral("“"), peer, QStringLiteral("”不是有效的串口名")};
    case LinkError::HostInvalid:
        return {QStringLiteral("“"), peer, QStringLiteral("”不是有效的 IP 地址")};
    default:
        break;
    }
    const QString before =
        IsSerialError(error) ? QStringLiteral("无法打开串口 ") : QStringLiteral("无法连接 ");
    return {before, peer, QStringLiteral("：") + FailureReason(error)};
}

} // namespace

StatusText LinkStatusText(const LinkStatus &status) {
    const QString &peer = status.peer;
    switch (status.kind) {
    case LinkStatus::Kind::SerialReady:
        return {QStringLiteral("串口已就绪"), {}, {}};
    case LinkStatus::Kind::NetworkReady:
        return {QStringLiteral("网络已就绪"), {}, {}};
    case LinkStatus::Kind::PortOpened:
        // The line settings go in the last part, so they stay in view when the peer is shortened.
        return {{}, peer, QStringLiteral("，已打开，") + status.lineSettings};
    case LinkStatus::Kind::PortClosed:
        return {{}, peer, QStringLiteral("，已关闭")};
    case LinkStatus::Kind::ConnectedTo:
        return {QStringLiteral("已连接到 : "), peer, {}};
    case LinkStatus::Kind::NetworkDown:
        return {QStringLiteral("连接已断开..."), {}, {}};
    case LinkStatus::Kind::DeviceChanged:
        return {QStringLiteral("设备已断开连接"), {}, {}};
    case LinkStatus::Kind::ConnectFailed:
        return ConnectFailedText(status.error, peer);
    case LinkStatus::Kind::PortLost:
        // Only PortGone changes the wording; any other error reads as a port being reopened.
        if (status.error == LinkError::PortGone)
            return {{}, peer, QStringLiteral(" 已消失，不再重新打开")};
        return {{}, peer, QStringLiteral(" 中断，正在重新打开")};
    case LinkStatus::Kind::ConnectionLost:
        // The clock time of the next attempt rather than a count-down: the
        // text changes once an attempt, not every second.
        if (!status.nextTry.isValid())
            return {{}, peer, QStringLiteral(" 中断，正在重连")};
        // With the next attempt at 14:03:07 the last part is " 中断，14:03:07 重连".
        return {{},
                peer,
                QStringLiteral(" 中断，%1 重连")
                    .arg(status.nextTry.toString(QStringLiteral("HH:mm:ss")))};
    }
    // Each kind returns above, so only a value outside the enum gets here, and it gives an empty
    // text.
    return {};
}

} // namespace tarvelo
