// The link failing underneath the window: the device hanging up, the far
// end of a pseudo-terminal going away, and commands written into a link
// whose peer has already vanished. After each the window must show that
// the link is being rebuilt, come back by itself where the device is still
// there, and one press must give the link up.

#include "appfixture.h"
#include "hextext.h"
#include "linkhelpers.h"
#include "operatorinput.h"
#include "operatortexts.h"
#include "reliability.h"

#include "link/linkcontroller.h"
#include "link/networklink.h"
#include "link/seriallink.h"
#include "protocol/commlog.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <vector>

using namespace tarvelo;
using namespace tarvelo::testing;
using State = LinkController::State;

namespace {

const QString FirstHost = QStringLiteral("127.0.4.1");
const QString SecondHost = QStringLiteral("127.0.4.2");
const char *LampOn = "FF 00 00 09 00 02 0B";
const char *LampOff = "FF 00 00 0B 00 02 0D";
const char *PanReply = "FF 01 00 59 23 28 A5";

QString status(AppFixture &app) {
    return app.child<QLineEdit>(QStringLiteral("TxtStatus"))->text();
}

// The port is named by its device path below /dev, "pts/3".
QString portNameOf(const PtyPair &pty) {
    return QDir(QStringLiteral("/dev")).relativeFilePath(pty.slavePath());
}

QString closedStatusOf(const PtyPair &pty) {
    return portNameOf(pty) + QStringLiteral("，已关闭");
}

// The newest entry of the log panel's text.
QString LastEntry(const QString &text) {
    return text.section(QStringLiteral("\r\n"), -2, -2);
}

// The controls of a ready transport: both boxes, the search and the
// switch-off picture.
bool transportControlsUsable(AppFixture &app) {
    return app.child<QCheckBox>(QStringLiteral("串口"))->isEnabled() &&
           app.child<QCheckBox>(QStringLiteral("网络"))->isEnabled() &&
           app.child<QPushButton>(QStringLiteral("搜索"))->isEnabled() &&
           !app.child<QLabel>(QStringLiteral("ImgSwitchOff"))->isHidden() &&
           app.child<QLabel>(QStringLiteral("ImgSwitchOn"))->isHidden();
}

// The device's side goes away without a farewell: a reset instead of a
// closing handshake.
void resetConnection(QTcpSocket *socket) {
    const linger hard{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket->abort();
}

// Until the system has the peer's close or reset on the window's socket,
// without running the event loop: the window has not noticed yet.
bool waitUntilTheCloseArrived(QTcpSocket *socket) {
    pollfd pending{int(socket->socketDescriptor()), POLLIN, 0};
    return ::poll(&pending, 1, 5000) == 1;
}

// Commands of several kinds, one after another in one go, as an operator
// clicking fast would send them; a held direction button included.
void operateEveryKindOfCommand(AppFixture &app) {
    for (const char *button : {"开", "关", "调用", "设置", "删除", "调用巡迹", "停止巡迹"})
        click(app, button);
    auto *up = app.child<QPushButton>(QStringLiteral("上"));
    QTest::mousePress(up, Qt::LeftButton);
    QTest::mouseRelease(up, Qt::LeftButton);
}

} // namespace

class LinkFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void deviceHangingUpIsConnectedAgainByItself_data();
    void deviceHangingUpIsConnectedAgainByItself();
    void ptyFarEndGoingAwayClosesThePortAndTheClockGoesOn_data();
    void ptyFarEndGoingAwayClosesThePortAndTheClockGoesOn();
    void aTerminalNumberGivenToAnotherProgramIsNeverOpened();
    void commandsIntoAVanishedNetworkPeerLeaveAWindowThatRecovers_data();
    void commandsIntoAVanishedNetworkPeerLeaveAWindowThatRecovers();
    void commandsIntoAVanishedPtyLeaveAWindowThatRecovers();
    void linkLostWhileTheConnectedMessageIsUpIsRebuilt_data();
    void linkLostWhileTheConnectedMessageIsUpIsRebuilt();
    void aHeadLeftMovingWhileThePortWasGoneIsStoppedWhenItReturns();
    void theExitEndsTheRetries();
};

void LinkFaultsTest::deviceHangingUpIsConnectedAgainByItself_data() {
    QTest::addColumn<QString>("howItEnds");
    QTest::newRow("closed quietly") << "close";
    QTest::newRow("reset") << "reset";
    QTest::newRow("closed while replies stream") << "stream";
}

// Nobody is at the window: the link comes back without a press and
// without a message to close, and commands reach the device again.
void LinkFaultsTest::deviceHangingUpIsConnectedAgainByItself() {
    QFETCH(QString, howItEnds);
    AppFixture app;
    TcpPeer peer(FirstHost);
    QVERIFY(peer.listening());
    QVERIFY(connectNetwork(app, peer, FirstHost));
    click(app, "开");
    QCOMPARE(peer.read(7).toHex(' '), Hex(LampOn).toHex(' '));

    QTimer replies;
    int repliesSent = 0;
    int replyEntries = 0;
    QStringList linkEntries;
    connect(&app.window->commLog(), &CommLog::textChanged, [&](const QString &text) {
        const QString entry = LastEntry(text);
        replyEntries += entry.startsWith(QStringLiteral("<--水平角度：")) ? 1 : 0;
        if (entry.startsWith(u"=="))
            linkEntries << entry.section(u'，', 0, 0);
    });
    // Caption, status and where the status box is scrolled to, the moment
    // the loss is seen.
    QStringList whileRebuilt;
    connect(&app.window->linkController(), &LinkController::stateChanged, [&](State state) {
        if (state == State::NetworkRebuilding)
            whileRebuilt << caption(app) << status(app)
                         << QString::number(app.child<QLineEdit>(QStringLiteral("TxtStatus"))
                                                ->cursorPosition());
    });
    if (howItEnds == u"stream") {
        // Each reply a delivery of its own; the device hangs up mid-stream.
        connect(&replies, &QTimer::timeout, [&] {
            peer.write(Hex(PanReply));
            if (++repliesSent == 300) {
                replies.stop();
                peer.client()->disconnectFromHost();
            }
        });
        replies.start(0);
    } else if (howItEnds == u"reset") {
        resetConnection(peer.client());
    } else {
        peer.client()->disconnectFromHost();
    }

    QTRY_COMPARE(whileRebuilt.size(), 3);
    QCOMPARE(whileRebuilt,
             (QStringList{DisconnectCaption, FirstHost + QStringLiteral(" 中断，正在重连"),
                          QStringLiteral("0")})); // its beginning in view
    QTRY_COMPARE(app.window->linkController().state(), State::NetworkConnected);
    QCOMPARE(caption(app), DisconnectCaption);
    QCOMPARE(status(app), QStringLiteral("已连接到 : ") + FirstHost);
    if (howItEnds == u"stream")
        QVERIFY(replyEntries > 0); // the close came while replies were being taken in

    QVERIFY(peer.takeNextClient());
    click(app, "关");
    QCOMPARE(peer.read(7).toHex(' '), Hex(LampOff).toHex(' '));
    QCOMPARE(app.messages.texts, QStringList{ConnectedMessage});
    QCOMPARE(linkEntries, (QStringList{QStringLiteral("==连接中断：") + FirstHost,
                                       QStringLiteral("==连接恢复：") + FirstHost}));
}

void LinkFaultsTest::ptyFarEndGoingAwayClosesThePortAndTheClockGoesOn_data() {
    QTest::addColumn<bool>("gathering");
    QTest::newRow("idle line") << false;
    QTest::newRow("reply being gathered") << true;
}

void LinkFaultsTest::ptyFarEndGoingAwayClosesThePortAndTheClockGoesOn() {
    QFETCH(bool, gathering);
    AppFixture app;
    auto first = std::make_unique<PtyPair>();
    QVERIFY(first->ok());
    const QString closedStatus = closedStatusOf(*first);
    // Its number goes to whoever asks next: the port is not opened again.
    const QString lostStatus = portNameOf(*first) + QStringLiteral(" 已消失，不再重新打开");
    QVERIFY(connectSerial(app, *first));
    if (gathering) {
        // The receive timer has started on a reply whose read comes too late.
        QVERIFY(first->writeMaster(Hex(PanReply)));
        QVERIFY(app.window->serialLink().port()->waitForReadyRead(2000));
        QVERIFY(app.timer("Rtimer")->isActive());
    }

    first->closeMaster();
    QTRY_COMPARE(app.window->linkController().state(), State::SerialRebuilding);
    QCOMPARE(caption(app), DisconnectCaption);
    QCOMPARE(status(app), lostStatus);
    QVERIFY(!app.window->serialLink().isOpen());

    // A port left open on a hung-up terminal would keep the event thread
    // busy with its notifications; the clock must still get its turn, at
    // the start of the next second.
    QSignalSpy clockTicks(app.timer("TmrDateTime"), &QTimer::timeout);
    QTest::qWait(1100);
    QVERIFY(clockTicks.count() > 0);
    QVERIFY(!app.timer("Rtimer")->isActive());
    QCOMPARE(app.window->receiveTickCount(), 0);

    // The operator gives the port up and takes another one.
    pressConnect(app);
    QCOMPARE(caption(app), ConnectCaption);
    QCOMPARE(status(app), closedStatus);
    QCOMPARE(app.window->linkController().state(), State::SerialReady);
    QVERIFY(transportControlsUsable(app));
    QVERIFY(app.child<QComboBox>(QStringLiteral("ComboComm"))->isEnabled());

    PtyPair second;
    QVERIFY(second.ok());
    QVERIFY(connectSerial(app, second));
    click(app, "开");
    QCOMPARE(readPty(app, second, 7).toHex(' '), Hex(LampOn).toHex(' '));
    app.window->commLog().clear();
    QVERIFY(second.writeMaster(Hex(PanReply)));
    QTRY_COMPARE(app.window->commLog().text(), QStringLiteral("\r\n<--水平角度：90 °\r\n"));
    QCOMPARE(app.messages.texts, QStringList(2, ConnectedMessage));
}

// The simulated head's terminal goes away and the next program that asks
// for a terminal is given its number: that program's line is left alone.
void LinkFaultsTest::aTerminalNumberGivenToAnotherProgramIsNeverOpened() {
    AppFixture app;
    auto first = std::make_unique<PtyPair>();
    QVERIFY(connectSerial(app, *first));
    const QString path = first->slavePath();
    first->closeMaster();
    QTRY_COMPARE(app.window->linkController().state(), State::SerialRebuilding);

    std::vector<std::unique_ptr<PtyPair>> others;
    while (others.size() < 64 && (others.empty() || others.back()->slavePath() != path))
        others.push_back(std::make_unique<PtyPair>());
    if (others.back()->slavePath() != path)
        QSKIP("the terminal's number went to another program on the machine");
    termios before{};
    QCOMPARE(tcgetattr(others.back()->masterFd(), &before), 0);
    // Long enough for several of the once-a-second attempts.
    QTest::qWait(3000);
    termios after{};
    QCOMPARE(tcgetattr(others.back()->masterFd(), &after), 0);
    QCOMPARE(cfgetospeed(&after), cfgetospeed(&before));
    QCOMPARE(after.c_cflag, before.c_cflag);
    QVERIFY(!app.window->serialLink().isOpen());
    QCOMPARE(caption(app), DisconnectCaption);
    QCOMPARE(status(app), portNameOf(*others.back()) + QStringLiteral(" 已消失，不再重新打开"));

    pressConnect(app);
    QCOMPARE(status(app), closedStatusOf(*others.back()));
    QVERIFY(transportControlsUsable(app));
}

void LinkFaultsTest::commandsIntoAVanishedNetworkPeerLeaveAWindowThatRecovers_data() {
    QTest::addColumn<bool>("reset");
    QTest::newRow("peer reset") << true;
    QTest::newRow("peer closed") << false;
}

void LinkFaultsTest::commandsIntoAVanishedNetworkPeerLeaveAWindowThatRecovers() {
    QFETCH(bool, reset);
    AppFixture app;
    TcpPeer peer(FirstHost);
    QVERIFY(connectNetwork(app, peer, FirstHost));
    QSignalSpy lost(&app.window->linkController(), &LinkController::linkLost);
    // A paced pair runs on its real timer across the loss.
    click(app, "查询位置");

    if (reset)
        resetConnection(peer.client());
    else
        peer.client()->disconnectFromHost();
    QVERIFY(waitUntilTheCloseArrived(app.window->networkLink().socket()));
    QCOMPARE(lost.count(), 0); // not noticed yet: these writes fail
    QSignalSpy framesSent(&app.window->commLog(), &CommLog::textChanged);
    operateEveryKindOfCommand(app);
    QVERIFY(framesSent.count() > 0);

    QTRY_COMPARE(lost.count(), 1);
    QTRY_COMPARE(app.window->linkController().state(), State::NetworkConnected);
    QCOMPARE(caption(app), DisconnectCaption);
    QTRY_VERIFY(!app.timer("AngleGetFromEnquipmentTimer")->isActive());
    QCOMPARE(app.window->queryTickCount(), 0);

    QVERIFY(peer.takeNextClient());
    // What the paced query sent once the link was back is left aside.
    peer.readFor(100);
    click(app, "开");
    QCOMPARE(peer.read(7).toHex(' '), Hex(LampOn).toHex(' '));
    QCOMPARE(app.messages.texts, QStringList{ConnectedMessage});
    QCOMPARE(lost.count(), 1);
}

void LinkFaultsTest::commandsIntoAVanishedPtyLeaveAWindowThatRecovers() {
    AppFixture app;
    auto first = std::make_unique<PtyPair>();
    QVERIFY(first->ok());
    const QString closedStatus = closedStatusOf(*first);
    QVERIFY(connectSerial(app, *first));
    click(app, "查询位置");

    first->closeMaster();
    QCOMPARE(caption(app), DisconnectCaption); // not noticed yet: these writes fail
    QSignalSpy framesSent(&app.window->commLog(), &CommLog::textChanged);
    operateEveryKindOfCommand(app);
    QVERIFY(framesSent.count() > 0);

    QTRY_COMPARE(app.window->linkController().state(), State::SerialRebuilding);
    QCOMPARE(caption(app), DisconnectCaption);
    QVERIFY(!app.window->serialLink().isOpen());
    QTRY_VERIFY(!app.timer("AngleGetFromEnquipmentTimer")->isActive());

    pressConnect(app);
    QCOMPARE(caption(app), ConnectCaption);
    QCOMPARE(status(app), closedStatus);
    QVERIFY(transportControlsUsable(app));

    PtyPair second;
    QVERIFY(connectSerial(app, second));
    click(app, "关");
    QCOMPARE(readPty(app, second, 7).toHex(' '), Hex(LampOff).toHex(' '));
    QCOMPARE(app.messages.texts, QStringList(2, ConnectedMessage));
}

void LinkFaultsTest::linkLostWhileTheConnectedMessageIsUpIsRebuilt_data() {
    QTest::addColumn<bool>("serial");
    QTest::newRow("network") << false;
    QTest::newRow("serial") << true;
}

// The connect handler goes on after the operator closes its message; the
// link may have gone in the meantime, and what the handler does then must
// not bring back a connected look, nor stop the link from being rebuilt.
void LinkFaultsTest::linkLostWhileTheConnectedMessageIsUpIsRebuilt() {
    QFETCH(bool, serial);
    AppFixture app;
    TcpPeer peer(FirstHost);
    PtyPair pty;
    QSignalSpy lost(&app.window->linkController(), &LinkController::linkLost);
    app.messages.onShow = [&](const QString &) {
        if (serial)
            pty.closeMaster();
        else
            resetConnection(peer.client());
        // The message box's own event loop takes in the loss.
        QTRY_COMPARE(lost.count(), 1);
    };
    if (serial) {
        // Connected, and lost again before the press ends.
        QVERIFY(pty.ok() && chooseTransport(app, QStringLiteral("串口")));
        QVERIFY(typeInto(app.child<QComboBox>(QStringLiteral("ComboComm")), pty.slavePath()));
        pressConnect(app);
        QCOMPARE(app.window->linkController().state(), State::SerialRebuilding);
        QVERIFY(app.child<QLabel>(QStringLiteral("ImgSwitchOn"))->isHidden());
    } else {
        QVERIFY(chooseTransport(app, QStringLiteral("网络")));
        QVERIFY(typeInto(app.child<QLineEdit>(QStringLiteral("设备IP")), FirstHost));
        pressConnect(app);
        QVERIFY(peer.waitForClient());
        QTRY_VERIFY(!app.messages.texts.isEmpty());
        // The device is still there: the connection is made again.
        QTRY_COMPARE(app.window->linkController().state(), State::NetworkConnected);
        QVERIFY(peer.takeNextClient());
        click(app, "开");
        QCOMPARE(peer.read(7).toHex(' '), Hex(LampOn).toHex(' '));
    }

    QCOMPARE(caption(app), DisconnectCaption);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(app.messages.texts, QStringList{ConnectedMessage});
}

// The pad was released while the port was gone, so its stop never left;
// the head has moved on unseen ever since.
void LinkFaultsTest::aHeadLeftMovingWhileThePortWasGoneIsStoppedWhenItReturns() {
    AppFixture app;
    PtyPair first;
    PtyPair second;
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("ptz-head"));
    QVERIFY(first.ok() && second.ok() && QFile::link(first.slavePath(), name));
    QVERIFY(chooseTransport(app, QStringLiteral("串口")));
    QVERIFY(typeInto(app.child<QComboBox>(QStringLiteral("ComboComm")), name));
    pressConnect(app);
    QCOMPARE(caption(app), DisconnectCaption);

    auto *up = app.child<QPushButton>(QStringLiteral("上"));
    QTest::mousePress(up, Qt::LeftButton);
    QCOMPARE(readPty(app, first, 7).mid(0, 4).toHex(' '), QByteArray("ff 00 00 08"));
    first.closeMaster();
    QVERIFY(QFile::remove(name));
    QTRY_COMPARE(app.window->linkController().state(), State::SerialRebuilding);
    QTest::mouseRelease(up, Qt::LeftButton);

    QVERIFY(QFile::link(second.slavePath(), name));
    QTRY_COMPARE(app.window->linkController().state(), State::SerialOpen);
    QCOMPARE(readPty(app, second, 7).toHex(' '), QByteArray("ff 00 00 00 00 00 00"));
    QCOMPARE(app.messages.texts, QStringList{ConnectedMessage});
}

void LinkFaultsTest::theExitEndsTheRetries() {
    AppFixture app;
    auto first = std::make_unique<TcpPeer>(FirstHost);
    QVERIFY(connectNetwork(app, *first, FirstHost));
    QSignalSpy refused(&app.window->networkLink(), &NetworkLink::attemptFailed);
    first.reset(); // the device goes away, and its connection with it
    // Between two attempts: the next one is about a second away.
    QVERIFY(refused.wait(5000));
    QCOMPARE(app.window->linkController().state(), State::NetworkRebuilding);

    click(app, "CmdExit");
    QCOMPARE(app.ended, 1);
    // The device is back; nobody knocks any more.
    QTcpServer device;
    QVERIFY(device.listen(QHostAddress(FirstHost), DevicePort));
    QSignalSpy connections(&device, &QTcpServer::newConnection);
    QVERIFY(!connections.wait(3000));
    QCOMPARE(app.window->networkLink().socket()->state(), QAbstractSocket::UnconnectedState);
}

QTEST_MAIN(LinkFaultsTest)
#include "tst_linkfaults.moc"
