#include "link/linkcontroller.h"

#include "link/networklink.h"
#include "link/portnames.h"
#include "link/seriallink.h"

namespace tarvelo {

namespace {

using State = LinkController::State;

const QString SerialReadyStatus = QStringLiteral("串口已就绪");
const QString NetworkReadyStatus = QStringLiteral("网络已就绪");
const QString NetworkDownStatus = QStringLiteral("连接已断开...");
const QString DeviceChangedStatus = QStringLiteral("设备已断开连接");
const QString ConnectedToPrefix = QStringLiteral("已连接到 : ");
const QString PortOpenedInfix = QStringLiteral("，已打开，");
const QString PortClosedSuffix = QStringLiteral("，已关闭");
const QString PortBusySuffix = QStringLiteral("已被其它程序打开，请选择其它串口！");
// Where serial devices belong to the group dialout, as on Debian.
const QString NoPermissionMessage =
    QStringLiteral("当前用户无权打开串口 %1！请将用户加入 dialout 组"
                   "（sudo usermod -aG dialout $USER），注销并重新登录后再连接。");

// While a lost link is rebuilt, with the host or the port.
const QString NetworkRebuildingStatus = QStringLiteral("连接中断，正在重新连接 %1");
const QString SerialRebuildingStatus = QStringLiteral("串口断开，正在重新打开 %1");

// Why the operator's connect failed.
const QString PortFailedStatus = QStringLiteral("无法打开串口 %1：%2");
const QString PortNameInvalidStatus = QStringLiteral("无法打开串口：“%1”不是有效的串口名");
const QString NoPortStatus = QStringLiteral("无法打开串口：未选择串口");
const QString HostFailedStatus = QStringLiteral("无法连接到 %1：%2");
const QString HostInvalidStatus = QStringLiteral("无法连接：“%1”不是有效的 IP 地址");
const QString NoHostStatus = QStringLiteral("无法连接：未填写 IP 地址");

const QString NotASerialPortReason = QStringLiteral("不是可用的串口设备");

QString PortFailure(SerialLink::OpenResult result, QSerialPort::SerialPortError error) {
    switch (result) {
    case SerialLink::OpenResult::Busy:
        return QStringLiteral("已被其它程序打开");
    case SerialLink::OpenResult::NotAllowed:
        return QStringLiteral("当前用户无权访问");
    case SerialLink::OpenResult::Failed:
    case SerialLink::OpenResult::Opened:
        break;
    }
    if (error == QSerialPort::DeviceNotFoundError)
        return QStringLiteral("串口不存在");
    return NotASerialPortReason;
}

QString HostFailure(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("连接被拒绝");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("网络不可达");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("设备无应答");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("连接被设备关闭");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("无权访问网络");
    default:
        return QStringLiteral("网络错误");
    }
}

LinkKind LinkKindOf(State state) {
    switch (state) {
    case State::SerialReady:
    case State::SerialOpen:
    case State::SerialStalled:
    case State::SerialRebuilding:
        return LinkKind::Serial;
    case State::NetworkReady:
    case State::NetworkConnecting:
    case State::NetworkConnected:
    case State::NetworkRebuilding:
        return LinkKind::Network;
    }
    return LinkKind::Serial;
}

bool IsUp(State state) {
    return state == State::SerialOpen || state == State::NetworkConnected;
}

bool IsRebuilding(State state) {
    return state == State::SerialRebuilding || state == State::NetworkRebuilding;
}

bool IsReady(State state) {
    return state == State::SerialReady || state == State::NetworkReady;
}

} // namespace

LinkController::LinkController(SerialLink &serial, NetworkLink &network, QObject *parent)
    : QObject(parent)
    , m_serial(serial)
    , m_network(network) {
    // Nothing is ticked on screen until the window's start-up ticks 串口,
    // which announces the whole view.
    m_publishedView.caption = ConnectCaption;
    connect(&m_network, &NetworkLink::connected, this, &LinkController::onNetworkConnected);
    connect(&m_network, &NetworkLink::attemptFailed, this, &LinkController::onNetworkAttemptFailed);
    connect(&m_network, &NetworkLink::lost, this, &LinkController::onNetworkLost);
    connect(&m_serial, &SerialLink::lost, this, &LinkController::onSerialLost);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &LinkController::attemptRebuild);
}

LinkKind LinkController::kind() const {
    return LinkKindOf(m_state);
}

bool LinkController::linkActive() const {
    return !IsReady(m_state);
}

bool LinkController::linkUp() const {
    return IsUp(m_state);
}

DeviceLink *LinkController::connectedLink() const {
    if (!linkUp())
        return nullptr;
    if (kind() == LinkKind::Network)
        return &m_network;
    return &m_serial;
}

LinkView LinkController::view() const {
    const bool serial = kind() == LinkKind::Serial;
    // While a lost link is rebuilt the window looks as while it is up,
    // the switch picture apart: the operator's link, only taken down by
    // the operator.
    const bool held = linkUp() || IsRebuilding(m_state);
    LinkView view;
    view.serialTicked = serial;
    view.networkTicked = !serial;
    view.caption = held ? DisconnectCaption : ConnectCaption;
    view.switchOn = linkUp();
    view.status = m_status;
    view.serialBoxEnabled = !held || (m_state == State::SerialOpen && m_serialMessageUp);
    view.networkBoxEnabled = view.serialBoxEnabled;
    view.searchEnabled = !held;
    if (serial) {
        view.portListEnabled = !held;
        view.hostEnabled = m_hostEnabledAfterSerialDisconnect;
    } else {
        view.portListEnabled = !held && m_portListEnabledAfterDeviceChange;
        view.hostEnabled = !held;
    }
    return view;
}

void LinkController::setLinkActive(bool active) {
    // Both transports end closed whatever the state, as at the exit. An up
    // link is taken down as by the operator, not lost.
    if (!active && linkUp())
        emit aboutToTakeDown();
    if (!active) {
        m_serial.close();
        m_network.close();
    }
    if (active == linkActive())
        return;
    if (!active) {
        setState(kind() == LinkKind::Serial ? State::SerialReady : State::NetworkReady);
    } else {
        // Asked for and not up, as after a connect that failed silently.
        setState(kind() == LinkKind::Serial ? State::SerialStalled : State::NetworkConnecting);
    }
}

void LinkController::press(const QString &portName, const QString &host) {
    if (linkUp())
        emit aboutToTakeDown();
    if (linkActive())
        disconnectPress();
    else if (kind() == LinkKind::Serial)
        connectSerial(portName);
    else
        connectNetwork(host);
}

void LinkController::serialClicked(bool ticked) {
    // Clicking the ticked box switches to the other transport.
    if (ticked)
        selectSerial();
    else
        selectNetwork();
}

void LinkController::networkClicked(bool ticked) {
    if (ticked)
        selectNetwork();
    else
        selectSerial();
}

void LinkController::deviceNumberSelected() {
    if (kind() != LinkKind::Network)
        return;
    if (linkUp())
        emit aboutToTakeDown();
    m_network.close();
    m_portListEnabledAfterDeviceChange = true;
    m_status = DeviceChangedStatus;
    setState(State::NetworkReady);
}

void LinkController::disconnectPress() {
    m_network.close();
    if (kind() == LinkKind::Serial) {
        m_status = m_serial.displayName() + PortClosedSuffix;
        m_serial.close();
        m_hostEnabledAfterSerialDisconnect = true;
        setState(State::SerialReady);
    } else {
        m_status = NetworkDownStatus;
        setState(State::NetworkReady);
    }
}

// A failure ends the press where it failed: the link stays asked for
// (Serial stalled), so the next press takes it down before another one
// connects.
void LinkController::connectSerial(const QString &portName) {
    if (!m_serial.SetSerialPortSettings(portName, DeviceLine.speed, DeviceLine.parity,
                                        DeviceLine.dataBits, DeviceLine.stopBits)) {
        if (portName.trimmed().isEmpty())
            m_status = NoPortStatus;
        else if (PortNames::DeviceFor(portName).isEmpty())
            m_status = PortNameInvalidStatus.arg(portName);
        else
            m_status = PortFailedStatus.arg(PortNames::DisplayName(portName), NotASerialPortReason);
        setState(State::SerialStalled);
        return;
    }
    const SerialLink::OpenResult result = m_serial.open();
    if (result != SerialLink::OpenResult::Opened)
        m_status =
            PortFailedStatus.arg(m_serial.displayName(), PortFailure(result, m_serial.openError()));
    switch (result) {
    case SerialLink::OpenResult::Busy:
        publishView();
        emit message(m_serial.displayName() + PortBusySuffix);
        return;
    case SerialLink::OpenResult::NotAllowed:
        // A failure like any other, but one the operator can mend.
        setState(State::SerialStalled);
        emit message(NoPermissionMessage.arg(m_serial.displayName()));
        return;
    case SerialLink::OpenResult::Failed:
        setState(State::SerialStalled);
        return;
    case SerialLink::OpenResult::Opened:
        break;
    }
    m_status = m_serial.displayName() + PortOpenedInfix + m_serial.lineSettings();
    m_serialMessageUp = true;
    setState(State::SerialOpen);
    emit message(ConnectedMessage);
    // The operator has closed the message; the port may have been lost
    // meanwhile, and the view follows whatever state it is in now.
    m_serialMessageUp = false;
    publishView();
}

// Whether the request is refused at once or fails later, the link stays
// asked for with the caption "连   接"; the status says why it failed.
void LinkController::connectNetwork(const QString &host) {
    if (m_network.connectTo(host, DevicePort)) {
        m_host = host;
        m_serial.close();
    } else {
        m_status = host.trimmed().isEmpty() ? NoHostStatus : HostInvalidStatus.arg(host);
    }
    setState(State::NetworkConnecting);
}

void LinkController::selectSerial() {
    m_network.close();
    m_hostEnabledAfterSerialDisconnect = false;
    m_status = SerialReadyStatus;
    setState(State::SerialReady);
}

void LinkController::selectNetwork() {
    m_portListEnabledAfterDeviceChange = false;
    m_status = NetworkReadyStatus;
    setState(State::NetworkReady);
}

void LinkController::onNetworkConnected() {
    if (m_state == State::NetworkRebuilding) {
        restore(State::NetworkConnected, ConnectedToPrefix + m_host, m_host);
        return;
    }
    if (m_state != State::NetworkConnecting)
        return;
    m_status = ConnectedToPrefix + m_host;
    m_portListEnabledAfterDeviceChange = false;
    setState(State::NetworkConnected);
    // A device that accepted and hung up at once has no link to announce;
    // its loss arrives next and the link is rebuilt.
    if (m_state == State::NetworkConnected && m_network.peerStillThere())
        emit message(ConnectedMessage);
}

void LinkController::onNetworkAttemptFailed(QAbstractSocket::SocketError error) {
    if (m_state == State::NetworkRebuilding) {
        scheduleAttempt();
    } else if (m_state == State::NetworkConnecting) {
        m_status = HostFailedStatus.arg(m_host, HostFailure(error));
        publishView();
    }
}

void LinkController::onNetworkLost() {
    if (m_state == State::NetworkConnected)
        beginRebuilding(State::NetworkRebuilding, NetworkRebuildingStatus.arg(m_host), m_host);
}

void LinkController::onSerialLost() {
    const QString port = m_serial.displayName();
    if (m_state == State::SerialOpen)
        beginRebuilding(State::SerialRebuilding, SerialRebuildingStatus.arg(port), port);
}

// Nobody may be at the window: the loss goes on record and into the
// status, never into a message that waits for someone.
void LinkController::beginRebuilding(State state, const QString &status, const QString &peer) {
    if (m_upSince.isValid() && m_upSince.elapsed() >= StableLink.count())
        m_pauses.restart();
    m_status = status;
    setState(state);
    emit linkLost(peer);
    scheduleAttempt();
}

void LinkController::scheduleAttempt() {
    if (m_state == State::SerialRebuilding)
        m_retry.start(SerialRetryInterval);
    else if (m_state == State::NetworkRebuilding)
        m_retry.start(m_pauses.next());
}

void LinkController::attemptRebuild() {
    if (m_state == State::SerialRebuilding) {
        // The port is opened by the name it was given, so a link such as
        // /dev/ptz-head is followed afresh to wherever it points now.
        if (m_serial.open() == SerialLink::OpenResult::Opened)
            restore(State::SerialOpen,
                    m_serial.displayName() + PortOpenedInfix + m_serial.lineSettings(),
                    m_serial.displayName());
        else
            scheduleAttempt();
    } else if (m_state == State::NetworkRebuilding) {
        // An answer, or its absence within NetworkLink::AnswerTimeout, comes
        // back as connected or attemptFailed.
        if (!m_network.connectTo(m_host, DevicePort))
            scheduleAttempt();
    }
}

void LinkController::restore(State state, const QString &status, const QString &peer) {
    m_status = status;
    setState(state);
    emit linkRestored(peer);
}

void LinkController::setState(State state) {
    const bool changed = state != m_state;
    m_state = state;
    if (!IsRebuilding(state))
        m_retry.stop();
    if (IsReady(state))
        m_pauses.restart();
    if (changed && IsUp(state))
        m_upSince.start();
    publishView();
    if (changed)
        emit stateChanged(m_state);
}

void LinkController::publishView() {
    const LinkView now = view();
    if (now == m_publishedView)
        return;
    m_publishedView = now;
    emit viewChanged(now);
}

} // namespace tarvelo
