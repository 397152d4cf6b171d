/*
 * Drives a LinkController over real transports, pseudo-terminals for the serial side and loopback
 * sockets for the network side, and compares its state, view, status text, signals and messages
 * with what is expected. A Bench owns the transports and the controller; it is built anew before
 * each test row and destroyed after it, so rows share nothing. Table tests hold a script of
 * space-separated steps. Bench::run turns each step into a controller call, a change to the texts
 * of the next press, or a wait for a device event. Steps that wait are what turn the event loop,
 * so their order in a script decides what the controller has seen. Tests that need finer timing
 * connect to the signals themselves.
 */
#include "asnobody.h"
#include "operatortexts.h"

#include "link/linkcontroller.h"
#include "link/networklink.h"
#include "link/portnames.h"
#include "link/seriallink.h"
#include "pty.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMetaEnum>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvelo;
using namespace tarvelo::testing;
using State = LinkController::State;

namespace {

// This test program's own loopback address for the device port.
const QString DeviceHost = QStringLiteral("127.0.0.4");
// A loopback address where nothing listens: connections are refused.
const QString SilentHost = QStringLiteral("127.0.0.44");
// A device that takes no more connections: its queue is full, so a new
// connection is never answered.
const QString FullHost = QStringLiteral("127.0.20.1");

// The enabled transport controls of a view, one letter each: s 串口,
// n 网络, f 搜索, p ComboComm, h 设备IP.
QString EnabledLetters(const LinkView &view) {
    // The letters come in the fixed order s, n, f, p, h, and the rows compare plain strings. An
    // expected text has to keep that order: "snfph" can match, "snfhp" cannot.
    QString letters;
    letters += view.serialBoxEnabled ? u"s" : u"";
    letters += view.networkBoxEnabled ? u"n" : u"";
    letters += view.searchEnabled ? u"f" : u"";
    letters += view.portListEnabled ? u"p" : u"";
    letters += view.hostEnabled ? u"h" : u"";
    return letters;
}

// A listening socket on the device port that accepts only when told: Qt's
// server would take each connection off the queue at once.
int ListenWithoutAccepting(const QString &host, int queue) {
    // The caller owns the descriptor returned and has to close it. SOCK_CLOEXEC keeps it out of
    // child processes, so that none of them can hold the address after it is closed here.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(DevicePort);
    // toIPv4Address gives the number in host byte order, while sockaddr_in wants network order,
    // hence htonl here and htons for the port.
    address.sin_addr.s_addr = htonl(QHostAddress(host).toIPv4Address());
    // If socket() itself failed, bind and listen are skipped and its -1 goes out through the last
    // return. A failed bind or listen closes the socket first, so -1 means that nothing is left
    // open.
    if (socket >= 0 &&
        (::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
         ::listen(socket, queue) != 0)) {
        ::close(socket);
        return -1;
    }
    return socket;
}

QString StatusOf(const LinkController &controller) {
    return LinkStatusText(controller.view().status).whole();
}

// Both ticks are read, so a view with both boxes ticked gives "SN" and one with neither gives an
// empty text. Comparing with "S" or "N" therefore also checks that exactly one box is ticked.
QString Ticks(const LinkView &view) {
    QString ticks;
    ticks += view.serialTicked ? u"S" : u"";
    ticks += view.networkTicked ? u"N" : u"";
    return ticks;
}

// Short waits, so that what takes seconds on a real link takes moments here;
// the pauses unvaried, so that the status names a time known beforehand.
LinkController::Timing QuickTiming() {
    LinkController::Timing timing;
    // Far below the 10 s that the script step "failed" waits, so an attempt on the full device
    // ends well within that step.
    timing.answerTimeout = std::chrono::milliseconds(200);
    timing.serialRetry = std::chrono::milliseconds(50);
    // The two network pauses differ by a factor of three, 50 ms and 150 ms, so that a test can
    // tell from the gap between two connections which of them was used.
    timing.network.unanswered = std::chrono::milliseconds(50);
    timing.network.afterBriefLink = std::chrono::milliseconds(150);
    // With no jitter a next attempt falls exactly on the clock's time plus the pause: 09:05:07 and
    // 3 s give 09:05:10, which a test can compare as text.
    timing.network.jitter = 0;
    // Longer than the 150 ms pause after a brief link, and short enough for a test to outwait it:
    // 600 ms of holding a link is already beyond it.
    timing.briefLink = std::chrono::milliseconds(500);
    return timing;
}

// The clock the status takes its times from: it stands still.
const QDateTime Now(QDate(2024, 2, 3), QTime(9, 5, 7));

} // namespace

// The window's transport controls around a controller with real transports:
// pseudo-terminals as serial ports, a loopback server as the device.
class Bench : public QObject {
public:
    // Nothing is reported from here when a port, socket or file cannot be set up; ready() checks
    // the results afterwards. The timing can be replaced for a test whose pauses must be longer
    // than usual.
    explicit Bench(const LinkController::Timing &timing = QuickTiming())
        : controller(serial, network, timing, [] { return Now; }) {
        // The holder takes busyPort before the first step can run and keeps it for the life of the
        // bench, so a press on "busy" meets a port already in use.
        holder.setPortName(busyPort.slavePath());
        holder.open(QIODevice::ReadWrite);
        server.listen(QHostAddress(DeviceHost), DevicePort);
        // On Linux a queue length of 0 still holds one finished connection. The filler below takes
        // that place, and later requests to connect go unanswered rather than refused.
        full = ListenWithoutAccepting(FullHost, 0);
        filler.connectToHost(QHostAddress(FullHost), DevicePort);
        // The filler must be in the queue before a test connects to the full device. Otherwise the
        // controller's own attempt would take the free place and succeed.
        filler.waitForConnected(5000);
        // Opening for writing creates the file and closing leaves it empty. What remains is a path
        // that exists but is no serial device.
        regularFile.setFileName(dir.filePath(QStringLiteral("port")));
        regularFile.open(QIODevice::WriteOnly);
        regularFile.close();
        connect(&controller, &LinkController::message, this,
                [this](const QString &text) { messages << text; });
        // The server stays the owner of the socket, and the bench keeps a pointer to the latest
        // one. Qt runs slots in the order they were connected, so a test that connects to
        // newConnection later finds device already set to the new socket.
        connect(&server, &QTcpServer::newConnection, this,
                [this] { device = server.nextPendingConnection(); });
        // The texts for a script without "port:" or "host:" steps: its press goes to the free port
        // or to the listening device.
        portText = freePort.slavePath();
        hostText = DeviceHost;
    }

    // Called once by init(), before any step. A false here tells a bench that could not be set up,
    // for instance because the address was taken, from a controller that misbehaves.
    bool ready() const {
        return freePort.ok() && sparePort.ok() && busyPort.ok() && holder.isOpen() &&
               server.isListening() && full >= 0 &&
               filler.state() == QAbstractSocket::ConnectedState && dir.isValid() &&
               regularFile.exists();
    }

    // The texts that stand for the tokens of a script.
    QString port(const QString &token) const {
        if (token == u"free")
            return freePort.slavePath();
        if (token == u"spare")
            return sparePort.slavePath();
        if (token == u"busy")
            return busyPort.slavePath();
        // A path in the right folder with no node behind it, so that the failure is a missing port
        // and not a name that cannot be read.
        if (token == u"missing")
            return QStringLiteral("/dev/tarvelo-no-such-port");
        if (token == u"file")
            return regularFile.fileName();
        if (token == u"empty")
            return QString();
        return token; // typed as it stands: "COM", "ab"
    }
    QString host(const QString &token) const {
        if (token == u"live")
            return DeviceHost;
        if (token == u"silent")
            return SilentHost;
        if (token == u"full")
            return FullHost;
        if (token == u"empty")
            return QString();
        return token; // typed as it stands
    }
    // Status and message texts name the ports by their display names.
    QString expand(QString text) const {
        // The tokens go through port(), so an expected text follows the pseudo-terminals, whose
        // numbers differ from run to run. "{busy}" becomes the display name of the busy port, and
        // a text without braces comes back unchanged.
        for (const char *token : {"free", "spare", "busy", "missing", "file"}) {
            const QString name = QString::fromLatin1(token);
            text.replace(u'{' + name + u'}', PortNames::DisplayName(port(name)));
        }
        return text;
    }

    // Returns at once if the state is already there. Otherwise the 5 s start anew with each change
    // of state, so passing through other states on the way is allowed. False means that 5 s went
    // by without a change.
    bool waitForState(State wanted) {
        QSignalSpy changes(&controller, &LinkController::stateChanged);
        while (controller.state() != wanted)
            if (!changes.wait(5000))
                return false;
        return true;
    }

    // Runs one token of a script; false when what it waits for never came.
    bool run(const QString &step) {
        // A step is split at its first colon: "port:busy" gives the verb "port" and the argument
        // "busy", and "press" gives an empty argument. Further colons stay in the argument.
        const QString verb = step.section(u':', 0, 0);
        const QString arg = step.section(u':', 1);
        // "port" and "host" just store a text, which the next "press" hands over, so they must
        // come before it. "accept" also passes if the link is already up, while "refused" and
        // "failed" wait for a signal still to come and must follow the press directly. "drop"
        // fails when no device connection exists. An unknown verb returns false, so a misspelt
        // step fails its row.
        if (verb == u"serial")
            controller.serialClicked(true);
        else if (verb == u"serial-")
            controller.serialClicked(false);
        else if (verb == u"network")
            controller.networkClicked(true);
        else if (verb == u"network-")
            controller.networkClicked(false);
        else if (verb == u"port")
            portText = port(arg);
        else if (verb == u"host")
            hostText = host(arg);
        else if (verb == u"press")
            controller.press(portText, hostText);
        else if (verb == u"device")
            controller.deviceNumberSelected();
        else if (verb == u"accept")
            return waitForState(State::NetworkConnected);
        else if (verb == u"refused")
            return QSignalSpy(network.socket(), &QAbstractSocket::errorOccurred).wait(5000);
        else if (verb == u"failed") // the attempt's end, with its reason in the status
            return QSignalSpy(&network, &NetworkLink::attemptFailed).wait(10000);
        else if (verb == u"drop")
            return device && (device->close(), waitForState(State::NetworkRebuilding));
        else if (verb == u"stop") // the device takes no connection any more
            server.close();
        else if (verb == u"unplug")
            return freePort.closeMaster(), waitForState(State::SerialRebuilding);
        else
            return false;
        // Steps that do not wait arrive here without having turned the event loop. That is why a
        // script ending in "press" on the network can expect NetworkConnecting: the answer of the
        // device has not been handled yet.
        return true;
    }

    PtyPair freePort;
    PtyPair sparePort;
    PtyPair busyPort;
    QSerialPort holder; // another program holding busyPort
    // Removed with its contents when the bench goes, including the symbolic links that tests make
    // in it.
    QTemporaryDir dir;
    QFile regularFile;
    QTcpServer server;
    // Null until the first connection is handled, and owned by the server. After a drop it still
    // points to the closed socket until the next connection comes, so a test that waits for a new
    // one has to clear it first.
    QTcpSocket *device = nullptr;
    int full = -1;     // listens with the shortest queue and never accepts
    QTcpSocket filler; // the one connection the full device has queued

    // The raw descriptor is the one resource here without an owner object. The members release
    // theirs in their own destructors, which run after this body.
    ~Bench() override {
        if (full >= 0)
            ::close(full);
    }

    // The transports are declared before the controller because members are built in this order
    // and destroyed in reverse. The controller is handed both when it is built, and they outlive
    // it.
    SerialLink serial;
    NetworkLink network;
    LinkController controller;
    // Texts in the order they were announced. Tests compare the whole list, so an extra message
    // fails as surely as a missing one.
    QStringList messages;
    QString portText;
    QString hostText;
};

// Qt Test calls init() and cleanup() around each test function and each of its data rows, and a
// slot ending in _data fills the table for the slot of the same name. A new test has to be a
// private slot to be found.
class LinkControllerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void eachEventLeadsToTheStateOfTheLinkTable_data();
    void eachEventLeadsToTheStateOfTheLinkTable();
    void theWindowSeesTheLinkUpBeforeTheConnectMessage();
    void aPortLostDuringTheMessageIsOpenedAgainAfterIt();
    void viewChangesAreAnnouncedOnlyWhenSomethingChanged();
    void linkActiveSetFromOutsideMovesTheState();
    void aDeviceThatGoesAwayAndReturnsIsConnectedAgainAndTakesFrames();
    void disconnectWhileRetryingEndsTheRetries();
    void eachChangeIsToldOnceWithItsPeer_data();
    void eachChangeIsToldOnceWithItsPeer();
    void aDeviceAwayForLongIsReachedSoonAfterItAnswersAgain();
    void aDeviceThatDropsEachConnectionAtOnceIsAskedAgainOnlyAfterTheLongPause();
    void theStatusSaysWhenTheNextAttemptComes();
    void aDeviceThatHangsUpAtOnceGetsNoConnectedMessage();
    void aPortBehindALinkIsOpenedAgainWhereTheLinkNowPoints();
    void aPortTheUserMayNotOpenStallsAndSaysHowToGetPermission();
    void theHeldLinkIsTheOneToTakeUpAgain();
    void aHeldLinkIsRebuiltWithoutAPress_data();
    void aHeldLinkIsRebuiltWithoutAPress();

private:
    // Filled by init() and emptied by cleanup(). A test that needs other timing replaces it
    // itself.
    std::unique_ptr<Bench> m_bench;
};

// When this check fails, Qt Test does not run the test function and reports the failure for that
// row, so the tests may use the bench without asking again.
void LinkControllerTest::init() {
    m_bench = std::make_unique<Bench>();
    QVERIFY(m_bench->ready());
}

// Emptying the pointer here frees the loopback addresses before init() builds the next bench. Left
// to the assignment in init(), the new bench would be built while the old one still listens on
// them.
void LinkControllerTest::cleanup() {
    m_bench.reset();
}

void LinkControllerTest::eachEventLeadsToTheStateOfTheLinkTable_data() {
    // Steps are separated by single spaces, so a step or its argument cannot contain one. Two
    // spaces in a row would make an empty step, which run() rejects.
    QTest::addColumn<QString>("script");
    QTest::addColumn<State>("state");
    // Whether a link is asked for, not whether it is up. A missing port expects linkActive true
    // with switchOn false, and it is linkActive that makes the following press a disconnect.
    QTest::addColumn<bool>("linkActive");
    // Also gives the expected kind of link: "N" stands for the network and anything else for
    // serial.
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<QString>("enabled"); // letters as in EnabledLetters
    // Compared twice, with the switch in the view and with linkUp(), so the two cannot drift
    // apart.
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("messages");

    // Texts with a token in braces are templates. The test expands them, since the names of the
    // ports are known only once the bench exists.
    const QString opened = QStringLiteral("{free}，已打开，9600,N,8,1");
    const QString closed = QStringLiteral("{free}，已关闭");
    const QString serialReady = QStringLiteral("串口已就绪");
    const QString networkReady = QStringLiteral("网络已就绪");
    const QString connectedTo = QStringLiteral("已连接到 : ") + DeviceHost;
    const QString busy = QStringLiteral("{busy}已被其它程序打开，请选择其它串口！");
    // A pseudo-terminal's number goes to the next program that asks.
    const QString serialGone = QStringLiteral("{free} 已消失，不再重新打开");
    const QString networkLost = DeviceHost + QStringLiteral(" 中断，正在重连");
    const QStringList none;
    const QStringList once{ConnectedMessage};
    // Counts the operator's own connects in a script. A link that came back by itself adds no
    // entry.
    const QStringList twice{ConnectedMessage, ConnectedMessage};

    // Serial transport.
    QTest::newRow("start-up ticks 串口: serial ready")
        << "serial" << State::SerialReady << false << "S"
        << "snfp" << false << ConnectCaption << serialReady << none;
    QTest::newRow("press opens the port") << "serial press" << State::SerialOpen << true << "S"
                                          << "" << true << DisconnectCaption << opened << once;
    // Compared with the row for start-up, "h" is new in the letters. It stays enabled from then
    // on, so later rows that connect again expect "h" where the first connect expects no letter.
    QTest::newRow("second press closes it and enables 设备IP")
        << "serial press press" << State::SerialReady << false << "S"
        << "snfph" << false << ConnectCaption << closed << once;
    // A busy port differs from other failures in three ways: there is a message, the state goes
    // back to ready and linkActive is false. The next press therefore tries to connect, as the
    // following row shows.
    QTest::newRow("port held by another program: busy message, still ready")
        << "serial port:busy press" << State::SerialReady << false << "S"
        << "snfp" << false << ConnectCaption << "无法打开串口 {busy}：已被占用"
        << QStringList{busy};
    QTest::newRow("after the busy message the next press connects")
        << "serial port:busy press port:free press" << State::SerialOpen << true << "S"
        << "" << true << DisconnectCaption << opened << QStringList{busy, ConnectedMessage};
    // A failed connect says why in the status, without a message.
    QTest::newRow("missing port stalls without a message")
        << "serial port:missing press" << State::SerialStalled << true << "S"
        << "snfp" << false << ConnectCaption << "无法打开串口 {missing}：串口不存在" << none;
    QTest::newRow("regular file stalls")
        << "serial port:file press" << State::SerialStalled << true << "S"
        << "snfp" << false << ConnectCaption << "无法打开串口 {file}：不是串口设备" << none;
    QTest::newRow("two-character name stalls")
        << "serial port:ab press" << State::SerialStalled << true << "S"
        << "snfp" << false << ConnectCaption << "“ab”不是有效的串口名" << none;
    QTest::newRow("COM alone stalls")
        << "serial port:COM press" << State::SerialStalled << true << "S"
        << "snfp" << false << ConnectCaption << "无法打开串口 COM：串口不存在" << none;
    QTest::newRow("no port named stalls")
        << "serial port:empty press" << State::SerialStalled << true << "S"
        << "snfp" << false << ConnectCaption << "无法打开串口：未选择串口" << none;
    // The first press left linkActive true although no port was opened, so the second one counts
    // as a disconnect. It ends the stall, and no message appears at all.
    QTest::newRow("press after a stall shows the failed port closed")
        << "serial port:missing press press" << State::SerialReady << false << "S"
        << "snfph" << false << ConnectCaption << "{missing}，已关闭" << none;
    // Four presses in turn: the first opens the free port and the second closes it, the third
    // stalls on "ab" and the fourth ends the stall. The status at the end names the free port
    // rather than "ab", and the one message is from the first press.
    QTest::newRow("a name that cannot be read leaves the port that was held")
        << "serial press press port:ab press press" << State::SerialReady << false << "S"
        << "snfph" << false << ConnectCaption << closed << once;
    // 设备IP, enabled by the serial disconnect, is left as it was.
    QTest::newRow("only the press after that connects again")
        << "serial port:missing press press port:free press" << State::SerialOpen << true << "S"
        << "h" << true << DisconnectCaption << opened << once;
    // A port lost underneath is opened again; the caption keeps the
    // operator's intent.
    QTest::newRow("pseudo-terminal vanishing while open is never opened again")
        << "serial press unplug" << State::SerialRebuilding << true << "S"
        << "" << false << DisconnectCaption << serialGone << once;
    // The port is already closed when the second press comes, but linkActive is still true. The
    // press gives up the link instead of opening the port.
    QTest::newRow("disconnect while the port is opened again")
        << "serial press unplug press" << State::SerialReady << false << "S"
        << "snfph" << false << ConnectCaption << closed << once;
    // The presses open the free port, give it up after the loss and open the spare one, which
    // makes two messages. The "h" is left over from the disconnect in between.
    QTest::newRow("after that the next press connects another port")
        << "serial press unplug press port:spare press" << State::SerialOpen << true << "S"
        << "h" << true << DisconnectCaption << "{spare}，已打开，9600,N,8,1" << twice;

    // Choosing the transport.
    QTest::newRow("click on 网络: network ready")
        << "serial network" << State::NetworkReady << false << "N"
        << "snfh" << false << ConnectCaption << networkReady << none;
    // "serial-" is the click that would untick the box. The controller answers by ticking the
    // other transport, so a click does not leave both boxes empty.
    QTest::newRow("click on the ticked 串口 switches to network")
        << "serial serial-" << State::NetworkReady << false << "N"
        << "snfh" << false << ConnectCaption << networkReady << none;
    QTest::newRow("click on the ticked 网络 switches to serial")
        << "serial network network-" << State::SerialReady << false << "S"
        << "snfp" << false << ConnectCaption << serialReady << none;
    // The switch ends the stall by itself: linkActive is false afterwards without a second press.
    QTest::newRow("stalled serial can switch to network")
        << "serial port:missing press network" << State::NetworkReady << false << "N"
        << "snfh" << false << ConnectCaption << networkReady << none;
    QTest::newRow("after a serial disconnect 设备IP stays enabled on network")
        << "serial press press network" << State::NetworkReady << false << "N"
        << "snfh" << false << ConnectCaption << networkReady << once;

    // Network transport.
    QTest::newRow("press asks to connect and waits")
        << "serial network press" << State::NetworkConnecting << true << "N"
        << "snfh" << false << ConnectCaption << networkReady << none;
    QTest::newRow("the device accepts: connected")
        << "serial network press accept" << State::NetworkConnected << true << "N"
        << "" << true << DisconnectCaption << connectedTo << once;
    QTest::newRow("press while connected disconnects")
        << "serial network press accept press" << State::NetworkReady << false << "N"
        << "snfh" << false << ConnectCaption << NetworkDownStatus << once;
    // A refusal ends one attempt, not the request. The state stays NetworkConnecting and
    // linkActive stays true, and the status gives the reason.
    QTest::newRow("refused connection says so and stays asked for")
        << "serial network host:silent press refused" << State::NetworkConnecting << true << "N"
        << "snfh" << false << ConnectCaption
        << QStringLiteral("无法连接 %1：连接被拒绝").arg(SilentHost) << none;
    QTest::newRow("a device that never answers: given up with the reason")
        << "serial network host:full press failed" << State::NetworkConnecting << true << "N"
        << "snfh" << false << ConnectCaption
        << QStringLiteral("无法连接 %1：设备无应答").arg(FullHost) << none;
    // An attempt given up still leaves the link asked for, so this press takes the request back
    // and does not start another attempt.
    QTest::newRow("press after an attempt given up ends it")
        << "serial network host:full press failed press" << State::NetworkReady << false << "N"
        << "snfh" << false << ConnectCaption << NetworkDownStatus << none;
    QTest::newRow("press after a refused attempt ends it")
        << "serial network host:silent press refused press" << State::NetworkReady << false << "N"
        << "snfh" << false << ConnectCaption << NetworkDownStatus << none;
    // The reason is in the status as soon as press() returns, so the script needs no waiting step
    // after it.
    QTest::newRow("host that is no address ends the press at once")
        << "serial network host:not-an-address press" << State::NetworkConnecting << true << "N"
        << "snfh" << false << ConnectCaption << "“not-an-address”不是有效的 IP 地址" << none;
    QTest::newRow("empty host ends the press at once")
        << "serial network host:empty press" << State::NetworkConnecting << true << "N"
        << "snfh" << false << ConnectCaption << "无法连接：未填写 IP 地址" << none;
    QTest::newRow("empty host, then press: network ready")
        << "serial network host:empty press press" << State::NetworkReady << false << "N"
        << "snfh" << false << ConnectCaption << NetworkDownStatus << none;
    // The test also checks the socket, which must be unconnected in any state but
    // NetworkConnecting and NetworkConnected. An attempt left running behind the serial transport
    // would fail here.
    QTest::newRow("串口 while connecting drops the attempt")
        << "serial network press serial" << State::SerialReady << false << "S"
        << "snfp" << false << ConnectCaption << serialReady << none;
    // A connection the device closed is made again; no second message.
    QTest::newRow("device closing the connection: it is made again")
        << "serial network press accept drop" << State::NetworkRebuilding << true << "N"
        << "" << false << DisconnectCaption << networkLost << once;
    QTest::newRow("the device takes it again: connected, no message")
        << "serial network press accept drop accept" << State::NetworkConnected << true << "N"
        << "" << true << DisconnectCaption << connectedTo << once;
    // "stop" has to come before "drop". With the server still listening, the link could be made
    // again before the last press, which would then end a working link and not a rebuilding one.
    QTest::newRow("disconnect while the connection is made again")
        << "serial network press accept stop drop press" << State::NetworkReady << false << "N"
        << "snfh" << false << ConnectCaption << NetworkDownStatus << once;
    QTest::newRow("device number while the connection is made again")
        << "serial network press accept stop drop device" << State::NetworkReady << false << "N"
        << "snfph" << false << ConnectCaption << DeviceChangedStatus << once;
    // The first accept gives one message. After the drop one press ends the rebuilding and the
    // next asks again, so the second accept counts as a new connect and gives the second message.
    QTest::newRow("after a disconnect the next press connects")
        << "serial network press accept drop press press accept" << State::NetworkConnected << true
        << "N"
        << "" << true << DisconnectCaption << connectedTo << twice;

    // Device number selection.
    QTest::newRow("device number while connected disconnects")
        << "serial network press accept device" << State::NetworkReady << false << "N"
        << "snfph" << false << ConnectCaption << DeviceChangedStatus << once;
    QTest::newRow("device number while connecting drops the attempt")
        << "serial network press device" << State::NetworkReady << false << "N"
        << "snfph" << false << ConnectCaption << DeviceChangedStatus << none;
    // Even with no link to end, the selection enables the port list and changes the status, so "p"
    // joins the letters of a ready network.
    QTest::newRow("device number while ready")
        << "serial network device" << State::NetworkReady << false << "N"
        << "snfph" << false << ConnectCaption << DeviceChangedStatus << none;
    // On the serial transport the selection must have no effect: the same state, letters and
    // status as right after start-up.
    QTest::newRow("device number on serial changes nothing")
        << "serial device" << State::SerialReady << false << "S"
        << "snfp" << false << ConnectCaption << serialReady << none;
    QTest::newRow("after a device number the next press connects")
        << "serial network press accept device press accept" << State::NetworkConnected << true
        << "N"
        << "" << true << DisconnectCaption << connectedTo << twice;
}

void LinkControllerTest::eachEventLeadsToTheStateOfTheLinkTable() {
    QFETCH(QString, script);
    QFETCH(State, state);
    QFETCH(bool, linkActive);
    QFETCH(QString, ticks);
    QFETCH(QString, enabled);
    QFETCH(bool, switchOn);
    QFETCH(QString, caption);
    QFETCH(QString, status);
    QFETCH(QStringList, messages);

    Bench &bench = *m_bench;
    // Follows the announced views alone. Comparing it with controller.view() at the end fails if
    // the last change was made without a signal.
    LinkView shown; // what the window would mirror
    connect(&bench.controller, &LinkController::viewChanged, this,
            [&](const LinkView &view) { shown = view; });
    for (const QString &step : script.split(u' '))
        QVERIFY2(bench.run(step), qPrintable(step));

    const LinkController &controller = bench.controller;
    QCOMPARE(controller.state(), state);
    QCOMPARE(controller.linkActive(), linkActive);
    QCOMPARE(controller.kind(), ticks == u"N" ? LinkKind::Network : LinkKind::Serial);
    QCOMPARE(Ticks(controller.view()), ticks);
    QCOMPARE(EnabledLetters(controller.view()), enabled);
    QCOMPARE(controller.view().switchOn, switchOn);
    QCOMPARE(controller.view().caption, caption);
    QCOMPARE(controller.linkUp(), switchOn);
    QCOMPARE(StatusOf(controller), bench.expand(status));
    // QFETCH gives local copies, so the templates can be expanded in place without touching the
    // table.
    for (QString &text : messages)
        text = bench.expand(text);
    QCOMPARE(bench.messages, messages);
    QVERIFY(shown == controller.view());

    // The transports are in the state the window claims.
    QCOMPARE(bench.serial.isOpen(), state == State::SerialOpen);
    const auto socketState = bench.network.socket()->state();
    // NetworkConnecting is left out because the socket may then be connecting or idle between two
    // attempts. In NetworkRebuilding it has to be unconnected, which holds because those scripts
    // end before the event loop starts the next attempt.
    if (state == State::NetworkConnected)
        QCOMPARE(socketState, QAbstractSocket::ConnectedState);
    else if (state != State::NetworkConnecting)
        QCOMPARE(socketState, QAbstractSocket::UnconnectedState);
}

// The message handler copies the last announced view, so each entry of atMessage is what a window
// would show at the moment its message box opens.
void LinkControllerTest::theWindowSeesTheLinkUpBeforeTheConnectMessage() {
    Bench &bench = *m_bench;
    LinkView shown;
    QList<LinkView> atMessage;
    connect(&bench.controller, &LinkController::viewChanged, this,
            [&](const LinkView &view) { shown = view; });
    connect(&bench.controller, &LinkController::message, this,
            [&](const QString &) { atMessage << shown; });

    bench.controller.serialClicked(true);
    bench.controller.press(bench.port(QStringLiteral("free")), QString());
    // The serial connect is complete inside press(): the message has been sent although no event
    // loop has run since the click.
    QCOMPARE(atMessage.size(), 1);
    QCOMPARE(atMessage[0].caption, DisconnectCaption);
    QVERIFY(atMessage[0].switchOn);
    QCOMPARE(LinkStatusText(atMessage[0].status).whole(),
             bench.expand(QStringLiteral("{free}，已打开，9600,N,8,1")));
    // The boxes are disabled only once the operator has closed the message.
    QVERIFY(atMessage[0].serialBoxEnabled && atMessage[0].networkBoxEnabled);
    QVERIFY(!shown.serialBoxEnabled && !shown.networkBoxEnabled);

    // With the link up this press is a disconnect, and the empty texts do not matter for it.
    bench.controller.press(QString(), QString());
    bench.controller.networkClicked(true);
    bench.controller.press(QString(), DeviceHost);
    QVERIFY(bench.waitForState(State::NetworkConnected));
    QCOMPARE(atMessage.size(), 2);
    // On the network the view at the message is already the final one. On serial the two boxes are
    // still enabled at that moment and change after it.
    QCOMPARE(atMessage[1], bench.controller.view());
    QCOMPARE(atMessage[1].caption, DisconnectCaption);
}

// Everything up to the loss happens inside one call of press(): it sends the message, and the
// handler turns a nested event loop until the controller has noticed the loss. When press() goes
// on after the message it must not write the view of an open port over that of the lost one.
void LinkControllerTest::aPortLostDuringTheMessageIsOpenedAgainAfterIt() {
    Bench &bench = *m_bench;
    // The message box runs its own event loop; the adapter is pulled out
    // while it is shown.
    connect(&bench.controller, &LinkController::message, this, [&](const QString &) {
        bench.freePort.closeMaster();
        // A QVERIFY that fails inside the lambda returns from the lambda alone, so the checks
        // after press() still run.
        QVERIFY(bench.waitForState(State::SerialRebuilding));
    });
    bench.controller.serialClicked(true);
    bench.controller.press(bench.port(QStringLiteral("free")), QString());

    // What the handler does after the message leaves the lost link's view.
    QCOMPARE(bench.controller.state(), State::SerialRebuilding);
    QVERIFY(bench.controller.linkActive());
    QCOMPARE(EnabledLetters(bench.controller.view()), QString());
    QCOMPARE(bench.controller.view().caption, DisconnectCaption);
    QVERIFY(!bench.controller.view().switchOn);
    QVERIFY(!bench.serial.isOpen());

    // The link is still asked for, so this press gives it up rather than opening the port again.
    bench.controller.press(QString(), QString());
    QCOMPARE(bench.controller.state(), State::SerialReady);
    QCOMPARE(EnabledLetters(bench.controller.view()), QStringLiteral("snfph"));
}

// Counts signals rather than comparing views. The counts are checked after each call, so a failure
// points at the call that announced too much or too little.
void LinkControllerTest::viewChangesAreAnnouncedOnlyWhenSomethingChanged() {
    Bench &bench = *m_bench;
    int announcements = 0;
    connect(&bench.controller, &LinkController::viewChanged, this, [&] { ++announcements; });
    QSignalSpy states(&bench.controller, &LinkController::stateChanged);

    bench.controller.serialClicked(true);
    QCOMPARE(announcements, 1);
    bench.controller.serialClicked(true); // ticked again by the program
    bench.controller.deviceNumberSelected();
    QCOMPARE(announcements, 1);

    // Asking for a connection changes the state but nothing the window shows.
    bench.controller.networkClicked(true);
    QCOMPARE(announcements, 2);
    // The one change so far is the move to the network. The controller was in SerialReady from the
    // start, so ticking the serial box changed the view but not the state.
    QCOMPARE(states.count(), 1);
    bench.controller.press(QString(), SilentHost);
    QCOMPARE(announcements, 2);
    QCOMPARE(states.count(), 2);
    QCOMPARE(states.last().at(0).value<State>(), State::NetworkConnecting);
}

void LinkControllerTest::linkActiveSetFromOutsideMovesTheState() {
    Bench &bench = *m_bench;
    bench.controller.serialClicked(true);
    bench.controller.press(bench.port(QStringLiteral("missing")), QString());
    QCOMPARE(bench.controller.state(), State::SerialStalled);
    // Has the effect a press would have on a stall, without passing any texts.
    bench.controller.setLinkActive(false);
    QCOMPARE(bench.controller.state(), State::SerialReady);
    // So the next press connects rather than taking the link down.
    bench.controller.press(bench.port(QStringLiteral("free")), QString());
    QCOMPARE(bench.controller.state(), State::SerialOpen);
}

void LinkControllerTest::aDeviceThatGoesAwayAndReturnsIsConnectedAgainAndTakesFrames() {
    Bench &bench = *m_bench;
    QSignalSpy lost(&bench.controller, &LinkController::linkLost);
    QSignalSpy restored(&bench.controller, &LinkController::linkRestored);
    QSignalSpy failures(&bench.network, &NetworkLink::attemptFailed);
    // Stopping the server before the drop makes the attempts that follow meet a refusal, so the
    // test decides when the device is back.
    for (const char *step : {"serial", "network", "press", "accept", "stop", "drop"})
        QVERIFY2(bench.run(QString::fromLatin1(step)), step);
    // Away for a while: several attempts are refused, each in silence.
    QVERIFY(QTest::qWaitFor([&] { return failures.count() >= 2; }, 10000));
    QCOMPARE(bench.controller.state(), State::NetworkRebuilding);
    QCOMPARE(bench.controller.view().caption, DisconnectCaption);
    // While the link is being rebuilt there is nothing to send through, although linkActive and
    // the caption still say that it is wanted.
    QVERIFY(bench.controller.connectedLink() == nullptr);

    // Clears the pointer to the closed socket, so that the wait further down ends with the new
    // connection and not at once with the old one.
    bench.device = nullptr;
    QVERIFY(bench.server.listen(QHostAddress(DeviceHost), DevicePort));
    QVERIFY(bench.waitForState(State::NetworkConnected));
    // One entry with one argument, although several attempts failed in between: failed attempts
    // are not told as further losses.
    QCOMPARE(lost, (QList<QVariantList>{{DeviceHost}}));
    QCOMPARE(restored, (QList<QVariantList>{{DeviceHost}}));
    QCOMPARE(bench.messages, QStringList{ConnectedMessage}); // the first connect's only
    QCOMPARE(StatusOf(bench.controller), QStringLiteral("已连接到 : ") + DeviceHost);

    QVERIFY(bench.controller.connectedLink() == &bench.network);
    // The controller can see its side connected before the server's newConnection has been handled
    // here, so the socket of the device may come a little later.
    QVERIFY(QTest::qWaitFor([&] { return bench.device != nullptr; }, 5000));
    // The length is given because the data contains zero bytes. Without it the array would end at
    // the first of them, after two bytes.
    QVERIFY(bench.network.send(QByteArray("\xFF\x01\x00\x09\x00\x02\x0C", 7)));
    // waitForReadyRead waits for data still to arrive. Bytes already received would make it time
    // out, so bytesAvailable is asked first.
    QVERIFY(bench.device->bytesAvailable() > 0 || bench.device->waitForReadyRead(5000));
    QCOMPARE(bench.device->readAll().toHex(' '), QByteArray("ff 01 00 09 00 02 0c"));
}

void LinkControllerTest::disconnectWhileRetryingEndsTheRetries() {
    Bench &bench = *m_bench;
    QSignalSpy failures(&bench.network, &NetworkLink::attemptFailed);
    for (const char *step : {"serial", "network", "press", "accept", "stop", "drop"})
        QVERIFY2(bench.run(QString::fromLatin1(step)), step);
    // Waiting for one refused attempt puts the press into the pause before the next one, where a
    // timer left running would show itself.
    QVERIFY(failures.wait(5000));
    bench.controller.press(QString(), bench.hostText);
    QCOMPARE(bench.controller.state(), State::NetworkReady);

    // The device is back, but nobody asks for it any more: the pause that
    // was running when the operator pressed has long passed and no
    // connection came.
    QVERIFY(bench.server.listen(QHostAddress(DeviceHost), DevicePort));
    QSignalSpy connections(&bench.server, &QTcpServer::newConnection);
    // Four pauses of 50 ms make 200 ms, several times what one more attempt would need. A true
    // from wait() is a connection that nobody asked for, so the result is negated.
    QVERIFY(!connections.wait(4 * int(QuickTiming().network.unanswered.count())));
    QCOMPARE(bench.controller.state(), State::NetworkReady);
    QCOMPARE(bench.network.socket()->state(), QAbstractSocket::UnconnectedState);
}

// What the controller told, one line a signal, in the words of the rows below.
class Told : public QObject {
public:
    explicit Told(LinkController &controller) {
        const auto line = [this](const char *what) {
            return [this, what](const QString &peer) {
                lines << QString::fromLatin1(what) + u' ' + peer;
            };
        };
        connect(&controller, &LinkController::linkConnected, this, line("connected"));
        connect(&controller, &LinkController::linkLost, this, line("lost"));
        connect(&controller, &LinkController::linkRestored, this, line("restored"));
        connect(&controller, &LinkController::linkTakenDown, this, line("takenDown"));
        connect(&controller, &LinkController::errorOccurred, this,
                [this](LinkError error, const QString &peer) {
                    // valueToKey writes the name of the error, such as "Refused", so rows are read
                    // and compared by name and do not depend on the numbers behind the
                    // enumeration.
                    lines << QStringLiteral("error ") +
                                 QString::fromLatin1(
                                     QMetaEnum::fromType<LinkError>().valueToKey(int(error))) +
                                 u' ' + peer;
                });
    }
    QStringList lines;
};

void LinkControllerTest::eachChangeIsToldOnceWithItsPeer_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("told");
    const QString live = DeviceHost;
    QTest::newRow("serial connect and disconnect")
        << "serial press press" << QStringList{"connected {free}", "takenDown {free}"};
    QTest::newRow("missing port") << "serial port:missing press"
                                  << QStringList{"error PortMissing {missing}"};
    // A port that did not open gives an error and nothing else. Without a "connected" before it
    // there is no "takenDown" later.
    QTest::newRow("busy port") << "serial port:busy press" << QStringList{"error PortBusy {busy}"};
    QTest::newRow("name that is no port")
        << "serial port:ab press" << QStringList{"error PortNameInvalid ab"};
    QTest::newRow("refused") << "serial network host:silent press refused"
                             << QStringList{"error Refused " + SilentHost};
    QTest::newRow("host that is no address") << "serial network host:not-an-address press"
                                             << QStringList{"error HostInvalid not-an-address"};
    // The loss is told before its reason, and the link made again is "restored" instead of a
    // second "connected". The last press ends it, so five steps of the link's life give five
    // lines.
    QTest::newRow("lost, rebuilt, taken down")
        << "serial network press accept drop accept press"
        << QStringList{"connected " + live, "lost " + live, "error ClosedByDevice " + live,
                       "restored " + live, "takenDown " + live};
    // The link is already down when the operator presses, yet "takenDown" is told: a link being
    // rebuilt still counts as held until someone gives it up.
    QTest::newRow("rebuilding ended by the operator")
        << "serial network press accept stop drop press"
        << QStringList{"connected " + live, "lost " + live, "error ClosedByDevice " + live,
                       "takenDown " + live};
    QTest::newRow("rebuilding ended by a device number")
        << "serial network press accept stop drop device"
        << QStringList{"connected " + live, "lost " + live, "error ClosedByDevice " + live,
                       "takenDown " + live};
    QTest::newRow("an attempt dropped by a device number is no link")
        << "serial network press device" << QStringList{};
    QTest::newRow("port lost and given up")
        << "serial press unplug press"
        << QStringList{"connected {free}", "lost {free}", "error PortFailed {free}",
                       "takenDown {free}"};
}

void LinkControllerTest::eachChangeIsToldOnceWithItsPeer() {
    QFETCH(QString, script);
    QFETCH(QStringList, told);
    Bench &bench = *m_bench;
    // Created after the bench and before the first step, so nothing a script causes is missed.
    const Told tellings(bench.controller);
    for (const QString &step : script.split(u' '))
        QVERIFY2(bench.run(step), qPrintable(step));
    for (QString &line : told)
        line = bench.expand(line);
    QCOMPARE(tellings.lines, told);
}

void LinkControllerTest::aDeviceAwayForLongIsReachedSoonAfterItAnswersAgain() {
    Bench &bench = *m_bench;
    QSignalSpy failures(&bench.network, &NetworkLink::attemptFailed);
    for (const char *step : {"serial", "network", "press", "accept", "stop", "drop"})
        QVERIFY2(bench.run(QString::fromLatin1(step)), step);
    // Away for many attempts: the pauses between them do not grow.
    QVERIFY(QTest::qWaitFor([&] { return failures.count() >= 5; }, 5000));
    QElapsedTimer back;
    back.start();
    QVERIFY(bench.server.listen(QHostAddress(DeviceHost), DevicePort));
    QVERIFY(bench.waitForState(State::NetworkConnected));
    // The limit is ten pauses, 500 ms. If the pause doubled with each failure it would be 800 ms
    // after the fifth (50, 100, 200, 400, 800), so growing pauses could overrun it.
    const qint64 pause = QuickTiming().network.unanswered.count();
    QVERIFY2(back.elapsed() < 10 * pause, qPrintable(QString::number(back.elapsed())));
}

void LinkControllerTest::aDeviceThatDropsEachConnectionAtOnceIsAskedAgainOnlyAfterTheLongPause() {
    Bench &bench = *m_bench;
    const qint64 longPause = QuickTiming().network.afterBriefLink.count();
    QElapsedTimer clock;
    clock.start();
    QList<qint64> accepted;
    bool dropping = true;
    // The bench connected its own slot first, so device already points to the connection that is
    // being counted here. Closing it at once makes the link a brief one.
    connect(&bench.server, &QTcpServer::newConnection, this, [&] {
        accepted << clock.elapsed();
        if (dropping)
            bench.device->close();
    });
    // The status has a valid nextTry only while a pause is running, so the list holds one entry
    // for each pause that was announced.
    QList<QDateTime> nextTries;
    connect(&bench.controller, &LinkController::viewChanged, this, [&](const LinkView &view) {
        if (view.status.nextTry.isValid())
            nextTries << view.status.nextTry;
    });
    bench.controller.networkClicked(true);
    bench.controller.press(QString(), DeviceHost);
    QVERIFY(QTest::qWaitFor([&] { return accepted.size() >= 5; }, 5000));

    // The loss of the operator's link is tried again at once; each link
    // made again only to be dropped waits the long pause, every time.
    QVERIFY(accepted[1] - accepted[0] < longPause);
    for (qsizetype i = 2; i < accepted.size(); ++i)
        QVERIFY2(accepted[i] - accepted[i - 1] >= longPause, qPrintable(QString::number(i)));
    // Before the fifth connection there were three long pauses, after the second, third and
    // fourth. The clock stands still, so all three name the same moment, 150 ms after it.
    QCOMPARE(nextTries.mid(0, 3), QList<QDateTime>(3, Now.addMSecs(longPause)));

    // A link held beyond the brief time starts over: its loss is tried
    // again at once, and the next brief one waits the long pause again.
    dropping = false;
    const qsizetype flapped = accepted.size();
    // The count has to grow as well as the link be up, so that the link held here is one accepted
    // after dropping was switched off.
    QVERIFY(QTest::qWaitFor([&] { return accepted.size() > flapped && bench.controller.linkUp(); },
                            5000));
    // 600 ms against a brief time of 500 ms, which leaves a margin for timers that fire late.
    QTest::qWait(int(QuickTiming().briefLink.count()) + 100);
    QVERIFY(bench.controller.linkUp());
    dropping = true;
    // Forgets the earlier pauses, so that the first entry checked below belongs to the loss of the
    // new brief link. The loss just before it is retried at once and adds no entry.
    nextTries.clear();
    const qsizetype held = accepted.size();
    const qint64 droppedAt = clock.elapsed();
    bench.device->close();
    // The handler drops this connection too, because dropping is true again. It is the brief link
    // whose pause is checked at the end.
    QVERIFY(QTest::qWaitFor([&] { return accepted.size() > held; }, 5000));
    QVERIFY2(accepted[held] - droppedAt < longPause,
             qPrintable(QString::number(accepted[held] - droppedAt)));
    QVERIFY(QTest::qWaitFor([&] { return !nextTries.isEmpty(); }, 5000));
    QCOMPARE(nextTries.first(), Now.addMSecs(longPause));
}

void LinkControllerTest::theStatusSaysWhenTheNextAttemptComes() {
    LinkController::Timing timing = QuickTiming();
    // The status shows whole seconds. The usual 50 ms would still read 09:05:07, so the pause is
    // made long enough to change the text.
    timing.network.unanswered = std::chrono::seconds(3);
    // The old bench has to go first. An assignment alone would build the new one while the old
    // server still listens on the same address and port, and its listen would fail.
    m_bench.reset();
    m_bench = std::make_unique<Bench>(timing);
    Bench &bench = *m_bench;
    QSignalSpy failures(&bench.network, &NetworkLink::attemptFailed);
    for (const char *step : {"serial", "network", "press", "accept", "stop", "drop"})
        QVERIFY2(bench.run(QString::fromLatin1(step)), step);
    // The first attempt comes at once, and is refused.
    QCOMPARE(StatusOf(bench.controller), DeviceHost + QStringLiteral(" 中断，正在重连"));
    QVERIFY(failures.wait(5000));
    QCOMPARE(StatusOf(bench.controller), DeviceHost + QStringLiteral(" 中断，09:05:10 重连"));
}

void LinkControllerTest::aDeviceThatHangsUpAtOnceGetsNoConnectedMessage() {
    Bench &bench = *m_bench;
    const QString host = QStringLiteral("127.0.20.2");
    const int listener = ListenWithoutAccepting(host, 1);
    QVERIFY(listener >= 0);
    // The device takes the connection and resets it at once: the reset is
    // there by the time the program handles the connection.
    QTcpSocket *socket = bench.network.socket();
    // Set by the first connection that was reset. Later attempts then leave the handler early and
    // do not block in accept().
    bool reset = false;
    connect(socket, &QAbstractSocket::stateChanged, this, [&](QAbstractSocket::SocketState now) {
        if (now != QAbstractSocket::ConnectedState || reset)
            return;
        // accept() is called straight from the change to ConnectedState. The handshake is finished
        // by then, so the connection is in the queue and the call does not hang.
        const int accepted = ::accept(listener, nullptr, nullptr);
        // Lingering switched on with a time of zero makes close() send a reset instead of an
        // orderly end of the connection.
        const linger hard{1, 0};
        ::setsockopt(accepted, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(accepted);
        // Blocks for up to 5 s until the reset shows on the program's own socket. Without this
        // wait the handler could return while the link still looks healthy, and the case would not
        // be tested.
        pollfd arrived{int(socket->socketDescriptor()), POLLIN, 0};
        reset = accepted >= 0 && ::poll(&arrived, 1, 5000) == 1;
    });
    QSignalSpy lost(&bench.controller, &LinkController::linkLost);
    bench.controller.networkClicked(true);
    bench.controller.press(QString(), host);

    QVERIFY(lost.wait(5000));
    ::close(listener);
    QVERIFY(reset);
    // The link counts as lost, so it is rebuilt under the disconnect caption, but the operator is
    // not told of a connection that was gone before it could be used.
    QCOMPARE(bench.messages, QStringList());
    QCOMPARE(bench.controller.view().caption, DisconnectCaption);
    QVERIFY(!bench.controller.view().switchOn);
}

void LinkControllerTest::aPortBehindALinkIsOpenedAgainWhereTheLinkNowPoints() {
    Bench &bench = *m_bench;
    // As a udev name follows an adapter to the node it gets when plugged in again.
    const QString name = bench.dir.filePath(QStringLiteral("ptz-head"));
    QVERIFY(QFile::link(bench.freePort.slavePath(), name));
    QSignalSpy lost(&bench.controller, &LinkController::linkLost);
    QSignalSpy restored(&bench.controller, &LinkController::linkRestored);
    bench.controller.serialClicked(true);
    bench.controller.press(name, QString());
    QCOMPARE(bench.controller.state(), State::SerialOpen);

    // The adapter is pulled out and its name goes with it.
    QVERIFY(bench.run(QStringLiteral("unplug")));
    // Removes the symbolic link and leaves the node it points to.
    QVERIFY(QFile::remove(name));
    // A port named by a link is waited for. A pseudo-terminal named by its number gets the text
    // that it is gone for good.
    QCOMPARE(StatusOf(bench.controller), name + QStringLiteral(" 中断，正在重新打开"));
    // Gone for a few attempts, then back under another node.
    QTest::qWait(3 * int(QuickTiming().serialRetry.count()));
    QCOMPARE(bench.controller.state(), State::SerialRebuilding);
    QVERIFY(QFile::link(bench.sparePort.slavePath(), name));
    QVERIFY(bench.waitForState(State::SerialOpen));

    QCOMPARE(lost, (QList<QVariantList>{{name}}));
    QCOMPARE(restored, (QList<QVariantList>{{name}}));
    QCOMPARE(bench.messages, QStringList{ConnectedMessage});
    QCOMPARE(bench.controller.view().caption, DisconnectCaption);
    QCOMPARE(StatusOf(bench.controller), name + QStringLiteral("，已打开，9600,N,8,1"));
    QVERIFY(bench.controller.connectedLink() == &bench.serial);
    // Bytes read at the master of the spare pair prove that the link was followed anew and that
    // the port was not reopened at its old node.
    QVERIFY(bench.serial.send(QByteArray("\xFF\x01\x00\x00\x00\x00\x01", 7)));
    QCOMPARE(bench.sparePort.readMaster(3000).toHex(' '), QByteArray("ff 01 00 00 00 00 01"));
}

void LinkControllerTest::aPortTheUserMayNotOpenStallsAndSaysHowToGetPermission() {
    // Root may open anything, so the press is made as an ordinary user.
    if (const QString whyNot = WhyNotAsNobody(); !whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    // Runs the probe in a process of its own and returns its output line by line: the state first,
    // then a message if there was one. An empty output gives a list with one empty text, which
    // equals none of the expected lists.
    const auto pressAsNobody = [&](const QString &device) {
        QProcess probe;
        probe.start(Runuser(),
                    AsNobody(QStringLiteral(LINK_OPEN_PROBE), {QStringLiteral("--press"), device}));
        probe.waitForFinished(30000);
        return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(u'\n');
    };
    // A trial run with a known outcome: a missing port stalls for any user and gives no message.
    // Another answer means that the probe itself did not work, so the test is skipped and not
    // failed.
    if (pressAsNobody(QStringLiteral("/dev/tarvelo-no-such-port")) !=
        QStringList{QStringLiteral("SerialStalled")})
        QSKIP("the probe cannot run as nobody here (a folder on its path is closed to it)");

    // The pseudo-terminal belongs to root and only root may use it.
    PtyPair closed;
    QVERIFY(closed.ok());
    // Mode 0600 leaves reading and writing to the owner and nothing to group and others, so the
    // ordinary user is refused by the permissions and not for lack of a port.
    QCOMPARE(chmod(QFile::encodeName(closed.slavePath()).constData(), 0600), 0);
    const QString name = PortNames::DisplayName(closed.slavePath());
    QCOMPARE(pressAsNobody(closed.slavePath()),
             (QStringList{QStringLiteral("SerialStalled"),
                          QStringLiteral("当前用户无权打开串口 %1！请将用户加入 dialout 组"
                                         "（sudo usermod -aG dialout $USER），"
                                         "注销并重新登录后再连接。")
                              .arg(name)}));
}

// What a later start may ask for again: the operator's link while it is up
// or being rebuilt, by the name it was given; never a pseudo-terminal by
// its number, which goes to whoever asks next.
void LinkControllerTest::theHeldLinkIsTheOneToTakeUpAgain() {
    Bench &bench = *m_bench;
    LinkController &controller = bench.controller;
    const QString name = bench.dir.filePath(QStringLiteral("ptz-head"));
    QVERIFY(QFile::link(bench.freePort.slavePath(), name));
    controller.serialClicked(true);
    // Ticking a transport holds nothing yet; heldLink() has no value until a link has been up.
    QCOMPARE(controller.heldLink(), std::nullopt);
    controller.press(name, QString());
    // Given back as the name that was pressed, not as the node behind it, so it still fits when
    // the link points elsewhere later.
    QCOMPARE(controller.heldLink(), (HeldLink{LinkKind::Serial, name}));
    QVERIFY(bench.run(QStringLiteral("unplug")));
    QCOMPARE(controller.heldLink(), (HeldLink{LinkKind::Serial, name}));
    controller.press(name, QString());
    QCOMPARE(controller.heldLink(), std::nullopt);

    // The port is open, as the next line checks, and is still not offered for a later start
    // because it was named by its number.
    controller.press(bench.sparePort.slavePath(), QString());
    QCOMPARE(controller.state(), State::SerialOpen);
    QCOMPARE(controller.heldLink(), std::nullopt);
    controller.press(QString(), QString());

    controller.networkClicked(true);
    controller.press(QString(), DeviceHost);
    QCOMPARE(controller.heldLink(), std::nullopt); // asked for, not up yet
    QVERIFY(bench.run(QStringLiteral("accept")));
    QCOMPARE(controller.heldLink(), (HeldLink{LinkKind::Network, DeviceHost}));
    QVERIFY(bench.run(QStringLiteral("drop")));
    // Still held after the drop, as a link being rebuilt. The device number below ends it, and the
    // value is gone.
    QCOMPARE(controller.heldLink(), (HeldLink{LinkKind::Network, DeviceHost}));
    controller.deviceNumberSelected();
    QCOMPARE(controller.heldLink(), std::nullopt);
}

void LinkControllerTest::aHeldLinkIsRebuiltWithoutAPress_data() {
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("peer"); // a token of the bench
    QTest::addColumn<QString>("status");
    // The state in which the row comes to rest. In two rows it is the rebuilding state itself,
    // because the link does not come back.
    QTest::addColumn<State>("then");
    QTest::addColumn<QString>("thenStatus");
    QTest::newRow("a device that answers")
        << true << "live"
        << "127.0.0.4 中断，正在重连" << State::NetworkConnected << "已连接到 : 127.0.0.4";
    // The attempt is refused and the next is 50 ms away. Shown in whole seconds, 09:05:07.050
    // reads 09:05:07, the same as the clock.
    QTest::newRow("a device that does not answer yet")
        << true << "silent"
        << "127.0.0.44 中断，正在重连" << State::NetworkRebuilding
        << "127.0.0.44 中断，09:05:07 重连";
    // "{link}" is no token of the bench. The test replaces it with the path of the symbolic link
    // it makes.
    QTest::newRow("a port by its link")
        << false << "link"
        << "{link} 中断，正在重新打开" << State::SerialOpen << "{link}，已打开，9600,N,8,1";
    // The port exists and is free, yet it is not opened: a number alone does not show that it is
    // still the same terminal. The state stays SerialRebuilding until a press ends it.
    QTest::newRow("a pseudo-terminal by its number")
        << false << "free"
        << "{free} 中断，正在重新打开" << State::SerialRebuilding << "{free} 已消失，不再重新打开";
}

// As a start takes up the link of a run that ended unseen: no press, no
// box, the caption and the status of a link being rebuilt, then the link
// back as after a loss.
void LinkControllerTest::aHeldLinkIsRebuiltWithoutAPress() {
    QFETCH(bool, network);
    QFETCH(QString, peer);
    QFETCH(QString, status);
    QFETCH(State, then);
    QFETCH(QString, thenStatus);
    Bench &bench = *m_bench;
    LinkController &controller = bench.controller;
    const QString link = bench.dir.filePath(QStringLiteral("ptz-head"));
    QVERIFY(QFile::link(bench.freePort.slavePath(), link));
    // The peer is read in three ways: as a host token for the network, as the symbolic link for
    // "link", and as a port token for the rest.
    const QString given = network ? bench.host(peer) : peer == u"link" ? link : bench.port(peer);
    const auto expand = [&](QString text) {
        return bench.expand(text.replace(QStringLiteral("{link}"), link));
    };
    controller.serialClicked(true);
    QSignalSpy restored(&controller, &LinkController::linkRestored);
    QSignalSpy lost(&controller, &LinkController::linkLost);
    QSignalSpy connected(&controller, &LinkController::linkConnected);

    // Starts from a ready state with nothing asked for. The state, caption, tick and first status
    // are already in place when it returns, before the event loop has run an attempt.
    controller.rebuild({network ? LinkKind::Network : LinkKind::Serial, given});
    QCOMPARE(controller.state(), network ? State::NetworkRebuilding : State::SerialRebuilding);
    QCOMPARE(controller.view().caption, DisconnectCaption);
    QCOMPARE(Ticks(controller.view()), network ? "N" : "S");
    QCOMPARE(StatusOf(controller), expand(status));

    // Rows that stay in the rebuilding state have no change of state to wait for. Their status
    // still changes later, so the text is polled until it fits.
    if (then != controller.state())
        QVERIFY(bench.waitForState(then));
    QTRY_COMPARE(StatusOf(controller), expand(thenStatus));
    // The expected count is the truth of the condition: 1 in the two rows where the link comes
    // back, 0 in the others.
    QCOMPARE(restored.count(), then == State::NetworkConnected || then == State::SerialOpen);
    QCOMPARE(lost.count(), 0);
    QCOMPARE(connected.count(), 0);
    QCOMPARE(bench.messages, QStringList());
    // Taken down by the operator, as a link being rebuilt is.
    controller.press(QString(), QString());
    QVERIFY(!controller.linkActive());
    // Only from a ready state: a link asked for is left as it is.
    controller.press(bench.port("spare"), DeviceHost);
    const State before = controller.state();
    controller.rebuild({LinkKind::Network, DeviceHost});
    QCOMPARE(controller.state(), before);
}

// Makes a main() with a QCoreApplication. Sockets, serial ports and timers get their event loop,
// and no display is needed.
QTEST_GUILESS_MAIN(LinkControllerTest)
#include "tst_linkcontroller.moc"
