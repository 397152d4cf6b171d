#include "link/linkcontroller.h"

#include "link/networklink.h"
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

LinkKind LinkKindOf(State state) {
    switch (state) {
    case State::SerialReady:
    case State::SerialOpen:
    case State::SerialStalled:
        return LinkKind::Serial;
    case State::NetworkReady:
    case State::NetworkConnecting:
    case State::NetworkConnected:
        return LinkKind::Network;
    }
    return LinkKind::Serial;
}

bool IsUp(State state) {
    return state == State::SerialOpen || state == State::NetworkConnected;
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
    connect(&m_network, &NetworkLink::lost, this, &LinkController::onNetworkLost);
    connect(&m_serial, &SerialLink::lost, this, &LinkController::onSerialLost);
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
    const bool up = linkUp();
    LinkView view;
    view.serialTicked = serial;
    view.networkTicked = !serial;
    view.caption = up ? DisconnectCaption : ConnectCaption;
    view.switchOn = up;
    view.status = m_status;
    view.serialBoxEnabled = !up || (m_state == State::SerialOpen && m_serialMessageUp);
    view.networkBoxEnabled = view.serialBoxEnabled;
    view.searchEnabled = !up;
    if (serial) {
        view.portListEnabled = !up;
        view.hostEnabled = m_hostEnabledAfterSerialDisconnect;
    } else {
        view.portListEnabled = !up && m_portListEnabledAfterDeviceChange;
        view.hostEnabled = !up;
    }
    return view;
}

void LinkController::setLinkActive(bool active) {
    if (active == linkActive())
        return;
    if (!active) {
        m_serial.close();
        m_network.close();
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
        setState(State::SerialStalled);
        return;
    }
    switch (m_serial.open()) {
    case SerialLink::OpenResult::Busy:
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

// Whether the request is refused at once or fails later, the window shows
// the same: asked for, caption still "连   接".
void LinkController::connectNetwork(const QString &host) {
    if (m_network.connectTo(host, DevicePort)) {
        m_host = host;
        m_serial.close();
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
    if (m_state != State::NetworkConnecting)
        return;
    m_status = ConnectedToPrefix + m_host;
    m_portListEnabledAfterDeviceChange = false;
    setState(State::NetworkConnected);
    emit message(ConnectedMessage);
}

// A link that went away by itself is taken down as a press would, so the
// window never shows a dead link as up and the next press connects again.
void LinkController::onNetworkLost() {
    if (m_state == State::NetworkConnected)
        disconnectPress();
}

void LinkController::onSerialLost() {
    if (m_state == State::SerialOpen)
        disconnectPress();
}

void LinkController::setState(State state) {
    const bool changed = state != m_state;
    m_state = state;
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
