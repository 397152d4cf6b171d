#include "link/linkcontroller.h"

#include "link/networklink.h"
#include "link/seriallink.h"

namespace tarvelo {

namespace {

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

} // namespace

LinkController::LinkController(SerialLink &serial, NetworkLink &network, QObject *parent)
    : QObject(parent)
    , m_serial(serial)
    , m_network(network) {
    // Nothing is ticked until the window's start-up ticks 串口.
    m_view.caption = ConnectCaption;
    m_publishedView = m_view;
    connect(&m_network, &NetworkLink::connected, this, &LinkController::onNetworkConnected);
    connect(&m_network, &NetworkLink::lost, this, &LinkController::onNetworkLost);
    connect(&m_serial, &SerialLink::lost, this, &LinkController::onSerialLost);
}

LinkKind LinkController::kind() const {
    return m_view.networkTicked ? LinkKind::Network : LinkKind::Serial;
}

DeviceLink *LinkController::connectedLink() const {
    // While the link is up exactly one transport box is ticked.
    if (!linkUp())
        return nullptr;
    if (kind() == LinkKind::Network)
        return &m_network;
    return &m_serial;
}

void LinkController::setLinkActive(bool active) {
    m_linkActive = active;
    m_state = stateFromView();
    publish();
}

void LinkController::press(const QString &portName, const QString &host) {
    if (linkUp())
        emit aboutToTakeDown();
    if (m_linkActive)
        takeDown();
    else
        m_linkActive = true;

    // Four separate tests; with exactly one box ticked exactly one applies.
    // A failed connect ends the press where it failed, nothing undone.
    if (m_linkActive && m_view.serialTicked && !connectSerial(portName))
        return;
    if (m_linkActive && m_view.networkTicked && !connectNetwork(host))
        return;
    if (!m_linkActive && m_view.serialTicked)
        finishSerialDisconnect();
    if (!m_linkActive && m_view.networkTicked)
        finishNetworkDisconnect();
    publish();
}

void LinkController::serialClicked(bool ticked) {
    if (ticked) {
        selectSerial();
    } else {
        // Clicking the ticked box switches to the other transport.
        m_view.serialTicked = false;
        selectNetwork();
    }
}

void LinkController::networkClicked(bool ticked) {
    if (ticked) {
        selectNetwork();
    } else {
        m_view.networkTicked = false;
        selectSerial();
    }
}

void LinkController::deviceNumberSelected() {
    if (!m_view.networkTicked)
        return;
    if (linkUp())
        emit aboutToTakeDown();
    m_linkActive = false;
    m_view.switchOn = false;
    m_view.serialBoxEnabled = true;
    m_view.networkBoxEnabled = true;
    m_view.searchEnabled = true;
    m_view.portListEnabled = true;
    m_view.caption = ConnectCaption;
    m_view.hostEnabled = true;
    m_view.status = DeviceChangedStatus;
    m_network.close();
    m_state = State::NetworkReady;
    publish();
}

// The part of a press that runs whenever the link was active.
void LinkController::takeDown() {
    m_linkActive = false;
    m_view.caption = ConnectCaption;
    m_view.switchOn = false;
    m_network.close();
    m_view.hostEnabled = true;
}

bool LinkController::connectSerial(const QString &portName) {
    // LinkActive stays true on a failure: the next press takes the link down
    // again (Serial stalled) before another one connects.
    if (!m_serial.SetSerialPortSettings(portName, DeviceLine.speed, DeviceLine.parity,
                                        DeviceLine.dataBits, DeviceLine.stopBits)) {
        m_state = State::SerialStalled;
        publish();
        return false;
    }
    switch (m_serial.open()) {
    case SerialLink::OpenResult::Busy:
        m_linkActive = false;
        m_state = State::SerialReady;
        publish();
        emit message(m_serial.displayName() + PortBusySuffix);
        return false;
    case SerialLink::OpenResult::NotAllowed:
        // A failure like any other, but one the operator can mend.
        m_state = State::SerialStalled;
        publish();
        emit message(NoPermissionMessage.arg(m_serial.displayName()));
        return false;
    case SerialLink::OpenResult::Failed:
        m_state = State::SerialStalled;
        publish();
        return false;
    case SerialLink::OpenResult::Opened:
        break;
    }
    m_view.portListEnabled = false;
    m_view.searchEnabled = false;
    m_view.status = m_serial.displayName() + PortOpenedInfix + m_serial.lineSettings();
    m_view.caption = DisconnectCaption;
    m_view.switchOn = true;
    m_state = State::SerialOpen;
    publish();
    emit message(ConnectedMessage);
    // The operator has closed the message. The port may have been lost
    // while it was shown; then the boxes must stay usable.
    if (m_state == State::SerialOpen) {
        m_view.networkBoxEnabled = false;
        m_view.serialBoxEnabled = false;
        publish();
    }
    return true;
}

bool LinkController::connectNetwork(const QString &host) {
    // Whether the request is refused at once or fails later, the window
    // shows the same: LinkActive true, caption still "连   接".
    m_state = State::NetworkConnecting;
    if (!m_network.connectTo(host, DevicePort)) {
        publish();
        return false;
    }
    m_host = host;
    m_serial.close();
    publish();
    return true;
}

void LinkController::finishSerialDisconnect() {
    m_view.status = m_serial.displayName() + PortClosedSuffix;
    m_view.portListEnabled = true;
    m_view.searchEnabled = true;
    m_serial.close();
    m_view.networkBoxEnabled = true;
    m_view.serialBoxEnabled = true;
    m_state = State::SerialReady;
}

void LinkController::finishNetworkDisconnect() {
    m_network.close();
    m_view.status = NetworkDownStatus;
    m_view.serialBoxEnabled = true;
    m_view.networkBoxEnabled = true;
    m_view.searchEnabled = true;
    m_state = State::NetworkReady;
}

void LinkController::selectSerial() {
    m_view.serialTicked = true;
    m_view.networkTicked = false;
    m_view.portListEnabled = true;
    m_view.hostEnabled = false;
    m_network.close();
    m_linkActive = false;
    m_view.caption = ConnectCaption;
    m_view.status = SerialReadyStatus;
    m_view.switchOn = false;
    m_state = State::SerialReady;
    publish();
}

void LinkController::selectNetwork() {
    m_view.networkTicked = true;
    m_view.serialTicked = false;
    m_view.portListEnabled = false;
    m_view.hostEnabled = true;
    m_linkActive = false;
    m_view.caption = ConnectCaption;
    m_view.status = NetworkReadyStatus;
    m_view.switchOn = false;
    m_state = State::NetworkReady;
    publish();
}

void LinkController::onNetworkConnected() {
    if (m_state != State::NetworkConnecting)
        return;
    m_view.status = ConnectedToPrefix + m_host;
    m_view.switchOn = true;
    m_view.portListEnabled = false;
    m_view.serialBoxEnabled = false;
    m_view.networkBoxEnabled = false;
    m_view.searchEnabled = false;
    m_view.hostEnabled = false;
    m_view.caption = DisconnectCaption;
    m_linkActive = true;
    m_state = State::NetworkConnected;
    publish();
    emit message(ConnectedMessage);
}

// A link that went away by itself is taken down as a press would, so the
// window never shows a dead link as up and the next press connects again.
void LinkController::onNetworkLost() {
    if (m_state != State::NetworkConnected)
        return;
    takeDown();
    finishNetworkDisconnect();
    publish();
}

void LinkController::onSerialLost() {
    if (m_state != State::SerialOpen)
        return;
    takeDown();
    finishSerialDisconnect();
    publish();
}

LinkController::State LinkController::stateFromView() const {
    const bool up = linkUp();
    if (kind() == LinkKind::Network) {
        if (!m_linkActive)
            return State::NetworkReady;
        return up ? State::NetworkConnected : State::NetworkConnecting;
    }
    if (!m_linkActive)
        return State::SerialReady;
    return up ? State::SerialOpen : State::SerialStalled;
}

void LinkController::publish() {
    if (m_view != m_publishedView) {
        m_publishedView = m_view;
        emit viewChanged(m_view);
    }
    if (m_state != m_publishedState) {
        m_publishedState = m_state;
        emit stateChanged(m_state);
    }
}

} // namespace tarvelo
