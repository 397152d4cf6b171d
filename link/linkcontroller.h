#pragma once

#include "link/linkstatus.h"
#include "link/networklink.h"
#include "link/retrypauses.h"
#include "protocol/devicelink.h"

#include <QAbstractSocket>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace tarvelo {

class SerialLink;

enum class LinkKind { Serial, Network };

// What the transport controls of the main window show. The controller
// builds it from its state; the window only mirrors it.
struct LinkView {
    bool serialTicked = false;     // 串口
    bool networkTicked = false;    // 网络
    bool serialBoxEnabled = true;  // 串口
    bool networkBoxEnabled = true; // 网络
    bool searchEnabled = true;     // 搜索
    bool portListEnabled = true;   // ComboComm
    bool hostEnabled = false;      // 设备IP
    bool switchOn = false;         // ImgSwitchOn shown, ImgSwitchOff hidden
    QString caption;               // 连接And断开连接
    LinkStatus status;             // TxtStatus, in the words of LinkStatusText

    bool operator==(const LinkView &) const = default;
};

// A link the operator brought up: its transport and the port name or the
// host it goes to, as they were given.
struct HeldLink {
    LinkKind kind = LinkKind::Serial;
    QString peer;
    bool operator==(const HeldLink &) const = default;
};

// The transport choice and the connect/disconnect cycle of the main window.
// It also says which link the frames go out on. A link the operator brought
// up and did not take down is rebuilt whenever it is lost: the TCP
// connection at once and then a few seconds apart, but only after half a
// minute when the device dropped a link made again soon after (RetryPauses);
// the serial port about once a second while its name still names the device
// it was (SerialLink::reopen). What happened and why are values (LinkStatus,
// LinkError); their words are built in one place, LinkStatusText.
class LinkController : public QObject, public LinkChoice {
    Q_OBJECT
public:
    // Each state belongs to one transport (LinkKindOf).
    enum class State {
        SerialReady,
        SerialOpen,
        SerialStalled, // a connect press failed; the next press takes it down
        NetworkReady,
        NetworkConnecting,
        NetworkConnected,
        // The open port was lost; it is opened again once its name names
        // that device again (never, for a pseudo-terminal's number).
        SerialRebuilding,
        NetworkRebuilding, // the connection was lost; it is made again
    };
    Q_ENUM(State)

    // How long the link waits for what; tests make them short.
    struct Timing {
        // A connect attempt without an answer by then is given up.
        std::chrono::milliseconds answerTimeout = NetworkLink::AnswerTimeout;
        // Between the attempts to open a lost serial port again.
        std::chrono::milliseconds serialRetry{1000};
        // Between the attempts to make a lost connection again.
        RetryPauses::Limits network;
        // A link made again and lost within this time was brief: the device
        // took the connection and dropped it, and is asked again only after
        // a long pause (RetryPauses::afterBriefLink). A link held longer is
        // tried again at once when it is lost.
        std::chrono::milliseconds briefLink{5000};
    };
    // The clock the status reads the time of the next attempt from.
    using Now = std::function<QDateTime()>;

    static inline const QString ConnectCaption = QStringLiteral("连   接");
    static inline const QString DisconnectCaption = QStringLiteral("断开连接");
    static inline const QString ConnectedMessage = QStringLiteral("设 备 已 连 接 ！ ！ ！");

    LinkController(SerialLink &serial, NetworkLink &network, QObject *parent = nullptr);
    LinkController(
        SerialLink &serial, NetworkLink &network, Timing timing,
        Now now = [] { return QDateTime::currentDateTime(); }, QObject *parent = nullptr);

    State state() const { return m_state; }
    LinkKind kind() const;
    // The operator has asked for the link (the connect button's toggle),
    // whether or not it is up.
    bool linkActive() const;
    // From outside, as the start-up does: false takes the link down
    // without a word, true asks for it as a press that failed would.
    void setLinkActive(bool active);
    LinkView view() const;
    // Frames can go out.
    bool linkUp() const;
    // The link of the ticked transport while the link is up.
    DeviceLink *connectedLink() const override;
    // The peer of the link last up, as the journal names it: the port
    // ("ttyUSB0"), or the address and port the connection went to
    // ("192.168.1.7:4196").
    QString peerAddress() const;

    // The link the operator brought up, while it is up or being rebuilt and
    // could be made again by its name (a pseudo-terminal's number cannot);
    // nothing otherwise.
    std::optional<HeldLink> heldLink() const;
    // Rebuilds the link without a press, as one that was lost, from a ready
    // state: the way a start takes up the link that an end nobody chose
    // broke off. The status says it is being rebuilt; it keeps trying until
    // it is up or the operator takes it down. A serial name that cannot be
    // read leaves it ready.
    void rebuild(const HeldLink &link);

    // Press of 连接And断开连接 with the texts of ComboComm and 设备IP.
    void press(const QString &portName, const QString &host);
    // Click on 串口 / 网络 (also when the program ticks them): the new tick.
    void serialClicked(bool ticked);
    void networkClicked(bool ticked);
    // A device number was selected while 网络 is ticked.
    void deviceNumberSelected();

signals:
    // The operator is about to take an up link down (disconnect press, a
    // device number chosen on the network, setLinkActive(false) as at the
    // exit); the link still carries frames.
    void aboutToTakeDown();
    void viewChanged(const LinkView &view);
    // Only on a change; the view has been announced by then.
    void stateChanged(State state);
    // In the signals below, `peer` is the host or the port as the status
    // names it.
    // The operator's connect brought the link up.
    void linkConnected(const QString &peer);
    // A link the operator brought up was lost and is being rebuilt; once per
    // loss, not per attempt.
    void linkLost(const QString &peer);
    // The lost link is up again. Nothing has been sent on it.
    void linkRestored(const QString &peer);
    // The operator took down a link that was up or being rebuilt; its
    // transports are closed by then.
    void linkTakenDown(const QString &peer);
    // Why the operator's connect failed, or why an up link was lost. The
    // attempts of a rebuild fail in silence.
    void errorOccurred(LinkError error, const QString &peer);
    // An operator message (title 提示信息, one OK button). Emitted in the
    // middle of a handler; the handler goes on when the receiver returns.
    void message(const QString &text);

private:
    void disconnectPress();
    void connectSerial(const QString &portName);
    void connectNetwork(const QString &host);
    void connectFailed(State state, LinkError error, const QString &peer);

    void selectSerial();
    void selectNetwork();
    void onNetworkConnected();
    void onNetworkAttemptFailed(QAbstractSocket::SocketError error);
    void onNetworkLost();
    void onSerialLost();

    void beginRebuilding(State state, LinkError reason);
    void attemptAfter(std::chrono::milliseconds pause);
    void attemptRebuild();
    void restore(State state, const LinkStatus &status);
    // The link held by the operator goes: taken down, not lost.
    void tellTakenDown(bool wasHeld);
    // The host or the port as the status names it.
    QString peer() const;

    // The one writer of the state. The view is announced first, then the
    // state if it changed.
    void setState(State state);
    // Announces the view when it differs from the one last announced.
    void publishView();

    SerialLink &m_serial;
    NetworkLink &m_network;
    Timing m_timing;
    Now m_now;
    State m_state = State::SerialReady;
    LinkStatus m_status;
    // The enables that depend on what happened before, not on the state:
    // 设备IP stays usable on the serial transport once a serial link was
    // taken down, ComboComm on the network once a device number was chosen.
    bool m_hostEnabledAfterSerialDisconnect = false;
    bool m_portListEnabledAfterDeviceChange = false;
    // The connected message of a serial connect is up; the transport boxes
    // are disabled only once the operator has closed it.
    bool m_serialMessageUp = false;
    // The host of the last connect request, named when it answers and
    // asked again when the connection is rebuilt; the port name of the last
    // serial connect, as given.
    QString m_host;
    QString m_portName;
    QString m_peerAddress;
    LinkView m_publishedView;

    QTimer m_retry; // runs only while a link is being rebuilt
    RetryPauses m_pauses;
    QElapsedTimer m_upSince;
    bool m_upIsRestored = false; // the link up now was made again, not by the operator
};

} // namespace tarvelo
