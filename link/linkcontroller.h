#pragma once

#include "protocol/devicelink.h"

#include <QObject>
#include <QString>

namespace tarvelo {

class SerialLink;
class NetworkLink;

enum class LinkKind { Serial, Network };

// What the transport controls of the main window show. The controller
// changes it step by step as its handlers run; the window only mirrors it.
struct LinkView {
    bool serialTicked = false;     // 串口
    bool networkTicked = false;    // 网络
    bool serialBoxEnabled = true;  // 串口
    bool networkBoxEnabled = true; // 网络
    bool searchEnabled = true;     // 搜索
    bool portListEnabled = true;   // ComboComm
    bool hostEnabled = false;      // 设备IP
    bool switchOn = false;         // ImgSwitchOn shown, ImgSwitchOff hidden
    QString caption;               // 连接And断开连接: the link indicator
    QString status;                // TxtStatus

    bool operator==(const LinkView &) const = default;
};

// The transport choice and the connect/disconnect cycle of the main window.
// It also says which link the frames go out on.
class LinkController : public QObject, public LinkChoice {
    Q_OBJECT
public:
    enum class State {
        SerialReady,
        SerialOpen,
        SerialStalled,
        NetworkReady,
        NetworkConnecting,
        NetworkConnected,
    };
    Q_ENUM(State)

    static inline const QString ConnectCaption = QStringLiteral("连   接");
    static inline const QString DisconnectCaption = QStringLiteral("断开连接");
    static inline const QString ConnectedMessage = QStringLiteral("设 备 已 连 接 ！ ！ ！");

    LinkController(SerialLink &serial, NetworkLink &network, QObject *parent = nullptr);

    State state() const { return m_state; }
    LinkKind kind() const;
    bool linkActive() const { return m_linkActive; }
    // Also moves the state along (Serial ready <-> Serial stalled, ...).
    void setLinkActive(bool active);
    const LinkView &view() const { return m_view; }
    // True while the link indicator reads "断开连接".
    bool linkUp() const { return m_view.caption == DisconnectCaption; }
    // The link of the ticked transport while the link is up.
    DeviceLink *connectedLink() const override;

    // Press of 连接And断开连接 with the texts of ComboComm and 设备IP.
    void press(const QString &portName, const QString &host);
    // Click on 串口 / 网络 (also when the program ticks them): the new tick.
    void serialClicked(bool ticked);
    void networkClicked(bool ticked);
    // A device number was selected while 网络 is ticked.
    void deviceNumberSelected();

signals:
    // The operator is about to take an up link down (disconnect press, a
    // device number chosen on the network); the link still carries frames.
    void aboutToTakeDown();
    void viewChanged(const LinkView &view);
    void stateChanged(State state);
    // An operator message (title 提示信息, one OK button). Emitted in the
    // middle of a handler; the handler goes on when the receiver returns.
    void message(const QString &text);

private:
    // The steps of a press, in the order they run; each connect step
    // returns false when it failed, which ends the press.
    void takeDown();
    bool connectSerial(const QString &portName);
    bool connectNetwork(const QString &host);
    void finishSerialDisconnect();
    void finishNetworkDisconnect();

    void selectSerial();
    void selectNetwork();
    void onNetworkConnected();
    void onNetworkLost();
    void onSerialLost();

    State stateFromView() const;
    // Tells the window what changed since the last call: the view first,
    // then the state.
    void publish();

    SerialLink &m_serial;
    NetworkLink &m_network;
    State m_state = State::SerialReady;
    bool m_linkActive = false;
    LinkView m_view;
    // The host of the last connect request, named when it answers.
    QString m_host;
    State m_publishedState = State::SerialReady;
    LinkView m_publishedView;
};

} // namespace tarvelo
