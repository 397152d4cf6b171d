#include "link/linkcontroller.h"

#include "link/networklink.h"
#include "link/portnames.h"
#include "link/seriallink.h"

namespace tarvelo {

namespace {

using State = LinkController::State;

const QString PortBusySuffix = QStringLiteral("已被其它程序打开，请选择其它串口！");
// Where serial devices belong to the group dialout, as on Debian.
const QString NoPermissionMessage =
    QStringLiteral("当前用户无权打开串口 %1！请将用户加入 dialout 组"
                   "（sudo usermod -aG dialout $USER），注销并重新登录后再连接。");

LinkError PortError(SerialLink::OpenResult result, QSerialPort::SerialPortError error) {
    switch (result) {
    case SerialLink::OpenResult::Busy:
        return LinkError::PortBusy;
    case SerialLink::OpenResult::NotAllowed:
        return LinkError::PortNotAllowed;
    case SerialLink::OpenResult::Failed:
    case SerialLink::OpenResult::Opened:
        break;
    }
    if (error == QSerialPort::DeviceNotFoundError)
        return LinkError::PortMissing;
    return LinkError::NotASerialPort;
}

LinkError NetworkError(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return LinkError::Refused;
    case QAbstractSocket::NetworkError:
        return LinkError::Unreachable;
    case QAbstractSocket::SocketTimeoutError:
        return LinkError::NoAnswer;
    case QAbstractSocket::RemoteHostClosedError:
        return LinkError::ClosedByDevice;
    case QAbstractSocket::SocketAccessError:
        return LinkError::NetworkNotAllowed;
    default:
        return LinkError::NetworkFailed;
    }
}

LinkStatus Status(LinkStatus::Kind kind, const QString &peer = {},
                  LinkError error = LinkError::None) {
    LinkStatus status;
    status.kind = kind;
    status.peer = peer;
    status.error = error;
    return status;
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
    : LinkController(
          serial, network, Timing{}, [] { return QDateTime::currentDateTime(); }, parent) {}

LinkController::LinkController(SerialLink &serial, NetworkLink &network, Timing timing, Now now,
                               QObject *parent)
    : QObject(parent)
    , m_serial(serial)
    , m_network(network)
    , m_timing(timing)
    , m_now(std::move(now))
    , m_pauses(timing.network) {
    // Nothing is ticked on screen until the window's start-up ticks 串口,
    // which announces the whole view.
    m_publishedView.caption = ConnectCaption;
    m_network.setAnswerTimeout(m_timing.answerTimeout);
    connect(&m_network, &NetworkLink::connected, this, &LinkController::onNetworkConnected);
    connect(&m_network, &NetworkLink::attemptFailed, this, &LinkController::onNetworkAttemptFailed);
    connect(&m_network, &NetworkLink::lost, this, &LinkController::onNetworkLost);
    connect(&m_serial, &SerialLink::lost, this, &LinkController::onSerialLost);
    m_retry.setSingleShot(true);
    // A coarse timer may fire early by a twentieth of its time: the pause
    // after a brief link is a lower bound.
    m_retry.setTimerType(Qt::PreciseTimer);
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

QString LinkController::peerAddress() const {
    return kind() == LinkKind::Network ? m_peerAddress : m_serial.displayName();
}

QString LinkController::peer() const {
    return kind() == LinkKind::Network ? m_host : m_serial.displayName();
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
    const bool held = linkUp() || IsRebuilding(m_state);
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
        tellTakenDown(held);
    } else {
        // Asked for and not up, as after a connect that failed silently.
        setState(kind() == LinkKind::Serial ? State::SerialStalled : State::NetworkConnecting);
    }
}

std::optional<HeldLink> LinkController::heldLink() const {
    if (!linkUp() && !IsRebuilding(m_state))
        return std::nullopt;
    if (kind() == LinkKind::Network)
        return HeldLink{LinkKind::Network, m_host};
    if (!m_serial.mayComeBack() || m_status.error == LinkError::PortGone)
        return std::nullopt;
    return HeldLink{LinkKind::Serial, m_portName};
}

void LinkController::rebuild(const HeldLink &link) {
    if (!IsReady(m_state))
        return;
    if (link.kind == LinkKind::Network) {
        if (kind() != LinkKind::Network)
            selectNetwork();
        m_host = link.peer;
        m_serial.close();
        m_status = Status(LinkStatus::Kind::ConnectionLost, m_host);
    } else {
        if (kind() != LinkKind::Serial)
            selectSerial();
        if (!m_serial.SetSerialPortSettings(link.peer, DeviceLine.speed, DeviceLine.parity,
                                            DeviceLine.dataBits, DeviceLine.stopBits))
            return;
        m_portName = link.peer;
        m_status = Status(LinkStatus::Kind::PortLost, m_serial.displayName());
    }
    // Not lost in this run: nothing to tell of a loss, and the first
    // attempt comes at once.
    m_upIsRestored = false;
    setState(link.kind == LinkKind::Network ? State::NetworkRebuilding : State::SerialRebuilding);
    attemptAfter(std::chrono::milliseconds(0));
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
    const bool held = linkUp() || IsRebuilding(m_state);
    if (linkUp())
        emit aboutToTakeDown();
    m_network.close();
    m_portListEnabledAfterDeviceChange = true;
    m_status = Status(LinkStatus::Kind::DeviceChanged);
    setState(State::NetworkReady);
    tellTakenDown(held);
}

void LinkController::disconnectPress() {
    const bool held = linkUp() || IsRebuilding(m_state);
    m_network.close();
    if (kind() == LinkKind::Serial) {
        m_status = Status(LinkStatus::Kind::PortClosed, m_serial.displayName());
        m_serial.close();
        m_hostEnabledAfterSerialDisconnect = true;
        setState(State::SerialReady);
    } else {
        m_status = Status(LinkStatus::Kind::NetworkDown);
        setState(State::NetworkReady);
    }
    tellTakenDown(held);
}

void LinkController::tellTakenDown(bool wasHeld) {
    if (wasHeld)
        emit linkTakenDown(peer());
}

// A failure ends the press where it failed: the link stays asked for
// (Serial stalled), so the next press takes it down before another one
// connects.
void LinkController::connectSerial(const QString &portName) {
    if (!m_serial.SetSerialPortSettings(portName, DeviceLine.speed, DeviceLine.parity,
                                        DeviceLine.dataBits, DeviceLine.stopBits)) {
        if (portName.trimmed().isEmpty())
            connectFailed(State::SerialStalled, LinkError::NoPortChosen, {});
        else if (PortNames::DeviceFor(portName).isEmpty())
            connectFailed(State::SerialStalled, LinkError::PortNameInvalid, portName);
        else
            connectFailed(State::SerialStalled, LinkError::NotASerialPort,
                          PortNames::DisplayName(portName));
        return;
    }
    m_portName = portName;
    const SerialLink::OpenResult result = m_serial.open();
    const LinkError error = PortError(result, m_serial.openError());
    switch (result) {
    case SerialLink::OpenResult::Busy:
        // Nothing else changes: the next press connects.
        connectFailed(m_state, error, m_serial.displayName());
        emit message(m_serial.displayName() + PortBusySuffix);
        return;
    case SerialLink::OpenResult::NotAllowed:
        // A failure like any other, but one the operator can mend.
        connectFailed(State::SerialStalled, error, m_serial.displayName());
        emit message(NoPermissionMessage.arg(m_serial.displayName()));
        return;
    case SerialLink::OpenResult::Failed:
        connectFailed(State::SerialStalled, error, m_serial.displayName());
        return;
    case SerialLink::OpenResult::Opened:
        break;
    }
    m_status = Status(LinkStatus::Kind::PortOpened, m_serial.displayName());
    m_status.lineSettings = m_serial.lineSettings();
    m_serialMessageUp = true;
    m_upIsRestored = false;
    setState(State::SerialOpen);
    emit linkConnected(m_serial.displayName());
    emit message(ConnectedMessage);
    // The operator has closed the message; the port may have been lost
    // meanwhile, and the view follows whatever state it is in now.
    m_serialMessageUp = false;
    publishView();
}

// Whether the request is refused at once or fails later, the link stays
// asked for with the caption "连   接"; the status says why it failed.
void LinkController::connectNetwork(const QString &host) {
    if (!m_network.connectTo(host, DevicePort)) {
        connectFailed(State::NetworkConnecting,
                      host.trimmed().isEmpty() ? LinkError::NoHost : LinkError::HostInvalid, host);
        return;
    }
    m_host = host;
    m_serial.close();
    setState(State::NetworkConnecting);
}

void LinkController::connectFailed(State state, LinkError error, const QString &peer) {
    m_status = Status(LinkStatus::Kind::ConnectFailed, peer, error);
    setState(state);
    emit errorOccurred(error, peer);
}

void LinkController::selectSerial() {
    m_network.close();
    m_hostEnabledAfterSerialDisconnect = false;
    m_status = Status(LinkStatus::Kind::SerialReady);
    setState(State::SerialReady);
}

void LinkController::selectNetwork() {
    m_portListEnabledAfterDeviceChange = false;
    m_status = Status(LinkStatus::Kind::NetworkReady);
    setState(State::NetworkReady);
}

void LinkController::onNetworkConnected() {
    if (m_state != State::NetworkConnecting && m_state != State::NetworkRebuilding)
        return;
    m_peerAddress = m_network.peerName();
    const LinkStatus connectedTo = Status(LinkStatus::Kind::ConnectedTo, m_host);
    if (m_state == State::NetworkRebuilding) {
        restore(State::NetworkConnected, connectedTo);
        return;
    }
    m_status = connectedTo;
    m_portListEnabledAfterDeviceChange = false;
    m_upIsRestored = false;
    setState(State::NetworkConnected);
    emit linkConnected(m_host);
    // A device that accepted and hung up at once has no link to announce;
    // its loss arrives next and the link is rebuilt.
    if (m_state == State::NetworkConnected && m_network.peerStillThere())
        emit message(ConnectedMessage);
}

void LinkController::onNetworkAttemptFailed(QAbstractSocket::SocketError error) {
    if (m_state == State::NetworkRebuilding)
        attemptAfter(m_pauses.afterFailedAttempt());
    else if (m_state == State::NetworkConnecting)
        connectFailed(m_state, NetworkError(error), m_host);
}

void LinkController::onNetworkLost() {
    if (m_state == State::NetworkConnected)
        beginRebuilding(State::NetworkRebuilding, NetworkError(m_network.lossError()));
}

void LinkController::onSerialLost() {
    if (m_state == State::SerialOpen)
        beginRebuilding(State::SerialRebuilding, LinkError::PortFailed);
}

// Nobody may be at the window: the loss goes on record and into the
// status, never into a message that waits for someone.
void LinkController::beginRebuilding(State state, LinkError reason) {
    // A device that takes the connection again only to drop it is not
    // asked again at once.
    const bool brief = m_upIsRestored && m_upSince.elapsed() < m_timing.briefLink.count();
    const QString lostPeer = peer();
    if (state == State::SerialRebuilding)
        m_status = Status(LinkStatus::Kind::PortLost, lostPeer,
                          m_serial.mayComeBack() ? reason : LinkError::PortGone);
    else
        m_status = Status(LinkStatus::Kind::ConnectionLost, lostPeer, reason);
    setState(state);
    emit linkLost(lostPeer);
    emit errorOccurred(reason, lostPeer);
    if (m_state != state)
        return; // taken down by a receiver
    if (state == State::SerialRebuilding) {
        if (m_status.error != LinkError::PortGone)
            m_retry.start(m_timing.serialRetry);
    } else {
        attemptAfter(brief ? m_pauses.afterBriefLink() : std::chrono::milliseconds(0));
    }
}

// The status tells when the attempt comes, unless it comes at once.
void LinkController::attemptAfter(std::chrono::milliseconds pause) {
    m_status.nextTry = pause.count() > 0 ? m_now().addMSecs(pause.count()) : QDateTime();
    m_retry.start(pause);
    publishView();
}

void LinkController::attemptRebuild() {
    if (m_state == State::SerialRebuilding) {
        // The port is opened by the name it was given, so a link such as
        // /dev/ptz-head is followed afresh to wherever it points now.
        switch (m_serial.reopen()) {
        case SerialLink::ReopenResult::Opened: {
            LinkStatus opened = Status(LinkStatus::Kind::PortOpened, m_serial.displayName());
            opened.lineSettings = m_serial.lineSettings();
            restore(State::SerialOpen, opened);
            break;
        }
        case SerialLink::ReopenResult::NotYet:
            m_retry.start(m_timing.serialRetry);
            break;
        case SerialLink::ReopenResult::Never:
            m_status.error = LinkError::PortGone;
            publishView();
            break;
        }
    } else if (m_state == State::NetworkRebuilding) {
        // An answer, or its absence within the answer timeout, comes back
        // as connected or attemptFailed; the status keeps the time it gave.
        if (!m_network.connectTo(m_host, DevicePort))
            attemptAfter(m_pauses.afterFailedAttempt());
    }
}

void LinkController::restore(State state, const LinkStatus &status) {
    m_status = status;
    m_upIsRestored = true;
    setState(state);
    emit linkRestored(status.peer);
}

void LinkController::setState(State state) {
    const bool changed = state != m_state;
    m_state = state;
    if (!IsRebuilding(state))
        m_retry.stop();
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
