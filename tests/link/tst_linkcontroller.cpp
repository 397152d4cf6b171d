#include "asnobody.h"

#include "link/linkcontroller.h"
#include "link/networklink.h"
#include "link/portnames.h"
#include "link/seriallink.h"
#include "pty.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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

const QString Connect = QStringLiteral("连   接");
const QString Disconnect = QStringLiteral("断开连接");
const QString Connected = QStringLiteral("设 备 已 连 接 ！ ！ ！");

// The enabled transport controls of a view, one letter each: s 串口,
// n 网络, f 搜索, p ComboComm, h 设备IP.
QString EnabledLetters(const LinkView &view) {
    QString letters;
    letters += view.serialBoxEnabled ? u"s" : u"";
    letters += view.networkBoxEnabled ? u"n" : u"";
    letters += view.searchEnabled ? u"f" : u"";
    letters += view.portListEnabled ? u"p" : u"";
    letters += view.hostEnabled ? u"h" : u"";
    return letters;
}

QString Ticks(const LinkView &view) {
    QString ticks;
    ticks += view.serialTicked ? u"S" : u"";
    ticks += view.networkTicked ? u"N" : u"";
    return ticks;
}

} // namespace

// The window's transport controls around a controller with real transports:
// pseudo-terminals as serial ports, a loopback server as the device.
class Bench : public QObject {
public:
    Bench()
        : controller(serial, network) {
        holder.setPortName(busyPort.slavePath());
        holder.open(QIODevice::ReadWrite);
        server.listen(QHostAddress(DeviceHost), DevicePort);
        regularFile.setFileName(dir.filePath(QStringLiteral("port")));
        regularFile.open(QIODevice::WriteOnly);
        regularFile.close();
        connect(&controller, &LinkController::message, this,
                [this](const QString &text) { messages << text; });
        connect(&server, &QTcpServer::newConnection, this,
                [this] { device = server.nextPendingConnection(); });
        portText = freePort.slavePath();
        hostText = DeviceHost;
    }

    bool ready() const {
        return freePort.ok() && sparePort.ok() && busyPort.ok() && holder.isOpen() &&
               server.isListening() && dir.isValid() && regularFile.exists();
    }

    // The texts that stand for the tokens of a script.
    QString port(const QString &token) const {
        if (token == u"free")
            return freePort.slavePath();
        if (token == u"spare")
            return sparePort.slavePath();
        if (token == u"busy")
            return busyPort.slavePath();
        if (token == u"missing")
            return QStringLiteral("/dev/tarvelo-no-such-port");
        if (token == u"file")
            return regularFile.fileName();
        return token; // typed as it stands: "COM", "ab"
    }
    QString host(const QString &token) const {
        if (token == u"live")
            return DeviceHost;
        if (token == u"silent")
            return SilentHost;
        if (token == u"empty")
            return QString();
        return token; // typed as it stands
    }
    // Status and message texts name the ports by their display names.
    QString expand(QString text) const {
        for (const char *token : {"free", "spare", "busy", "missing"}) {
            const QString name = QString::fromLatin1(token);
            text.replace(u'{' + name + u'}', PortNames::DisplayName(port(name)));
        }
        return text;
    }

    bool waitForState(State wanted) {
        QSignalSpy changes(&controller, &LinkController::stateChanged);
        while (controller.state() != wanted)
            if (!changes.wait(5000))
                return false;
        return true;
    }

    // Runs one token of a script; false when what it waits for never came.
    bool run(const QString &step) {
        const QString verb = step.section(u':', 0, 0);
        const QString arg = step.section(u':', 1);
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
        else if (verb == u"drop")
            return device && (device->close(), waitForState(State::NetworkReady));
        else if (verb == u"unplug")
            return freePort.closeMaster(), waitForState(State::SerialReady);
        else
            return false;
        return true;
    }

    PtyPair freePort;
    PtyPair sparePort;
    PtyPair busyPort;
    QSerialPort holder; // another program holding busyPort
    QTemporaryDir dir;
    QFile regularFile;
    QTcpServer server;
    QTcpSocket *device = nullptr;

    SerialLink serial;
    NetworkLink network;
    LinkController controller;
    QStringList messages;
    QString portText;
    QString hostText;
};

class LinkControllerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void eachEventLeadsToTheStateOfTheLinkTable_data();
    void eachEventLeadsToTheStateOfTheLinkTable();
    void theWindowSeesTheLinkUpBeforeTheConnectMessage();
    void boxesStayUsableWhenThePortIsLostDuringTheMessage();
    void viewChangesAreAnnouncedOnlyWhenSomethingChanged();
    void linkActiveSetFromOutsideMovesTheState();
    void aPortTheUserMayNotOpenStallsAndSaysHowToGetPermission();

private:
    std::unique_ptr<Bench> m_bench;
};

void LinkControllerTest::init() {
    m_bench = std::make_unique<Bench>();
    QVERIFY(m_bench->ready());
}

void LinkControllerTest::cleanup() {
    m_bench.reset();
}

void LinkControllerTest::eachEventLeadsToTheStateOfTheLinkTable_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("linkActive");
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<QString>("enabled"); // letters as in EnabledLetters
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("messages");

    const QString opened = QStringLiteral("{free}，已打开，9600,N,8,1");
    const QString closed = QStringLiteral("{free}，已关闭");
    const QString serialReady = QStringLiteral("串口已就绪");
    const QString networkReady = QStringLiteral("网络已就绪");
    const QString networkDown = QStringLiteral("连接已断开...");
    const QString deviceChanged = QStringLiteral("设备已断开连接");
    const QString connectedTo = QStringLiteral("已连接到 : ") + DeviceHost;
    const QString busy = QStringLiteral("{busy}已被其它程序打开，请选择其它串口！");
    const QStringList none;
    const QStringList once{Connected};
    const QStringList twice{Connected, Connected};

    // Serial transport.
    QTest::newRow("start-up ticks 串口: serial ready")
        << "serial" << State::SerialReady << false << "S"
        << "snfp" << false << Connect << serialReady << none;
    QTest::newRow("press opens the port") << "serial press" << State::SerialOpen << true << "S"
                                          << "" << true << Disconnect << opened << once;
    QTest::newRow("second press closes it and enables 设备IP")
        << "serial press press" << State::SerialReady << false << "S"
        << "snfph" << false << Connect << closed << once;
    QTest::newRow("port held by another program: busy message, still ready")
        << "serial port:busy press" << State::SerialReady << false << "S"
        << "snfp" << false << Connect << serialReady << QStringList{busy};
    QTest::newRow("after the busy message the next press connects")
        << "serial port:busy press port:free press" << State::SerialOpen << true << "S"
        << "" << true << Disconnect << opened << QStringList{busy, Connected};
    QTest::newRow("missing port stalls without a message")
        << "serial port:missing press" << State::SerialStalled << true << "S"
        << "snfp" << false << Connect << serialReady << none;
    QTest::newRow("regular file stalls")
        << "serial port:file press" << State::SerialStalled << true << "S"
        << "snfp" << false << Connect << serialReady << none;
    QTest::newRow("two-character name stalls")
        << "serial port:ab press" << State::SerialStalled << true << "S"
        << "snfp" << false << Connect << serialReady << none;
    QTest::newRow("COM alone stalls")
        << "serial port:COM press" << State::SerialStalled << true << "S"
        << "snfp" << false << Connect << serialReady << none;
    QTest::newRow("press after a stall shows the failed port closed")
        << "serial port:missing press press" << State::SerialReady << false << "S"
        << "snfph" << false << Connect << "{missing}，已关闭" << none;
    QTest::newRow("a name that cannot be read leaves the port that was held")
        << "serial press press port:ab press press" << State::SerialReady << false << "S"
        << "snfph" << false << Connect << closed << once;
    // 设备IP, enabled by the serial disconnect, is left as it was.
    QTest::newRow("only the press after that connects again")
        << "serial port:missing press press port:free press" << State::SerialOpen << true << "S"
        << "h" << true << Disconnect << opened << once;
    QTest::newRow("port vanishing while open is taken down")
        << "serial press unplug" << State::SerialReady << false << "S"
        << "snfph" << false << Connect << closed << once;
    QTest::newRow("after a vanished port the next press connects")
        << "serial press unplug port:spare press" << State::SerialOpen << true << "S"
        << "h" << true << Disconnect << "{spare}，已打开，9600,N,8,1" << twice;

    // Choosing the transport.
    QTest::newRow("click on 网络: network ready")
        << "serial network" << State::NetworkReady << false << "N"
        << "snfh" << false << Connect << networkReady << none;
    QTest::newRow("click on the ticked 串口 switches to network")
        << "serial serial-" << State::NetworkReady << false << "N"
        << "snfh" << false << Connect << networkReady << none;
    QTest::newRow("click on the ticked 网络 switches to serial")
        << "serial network network-" << State::SerialReady << false << "S"
        << "snfp" << false << Connect << serialReady << none;
    QTest::newRow("stalled serial can switch to network")
        << "serial port:missing press network" << State::NetworkReady << false << "N"
        << "snfh" << false << Connect << networkReady << none;
    QTest::newRow("after a serial disconnect 设备IP stays enabled on network")
        << "serial press press network" << State::NetworkReady << false << "N"
        << "snfh" << false << Connect << networkReady << once;

    // Network transport.
    QTest::newRow("press asks to connect and waits")
        << "serial network press" << State::NetworkConnecting << true << "N"
        << "snfh" << false << Connect << networkReady << none;
    QTest::newRow("the device accepts: connected")
        << "serial network press accept" << State::NetworkConnected << true << "N"
        << "" << true << Disconnect << connectedTo << once;
    QTest::newRow("press while connected disconnects")
        << "serial network press accept press" << State::NetworkReady << false << "N"
        << "snfh" << false << Connect << networkDown << once;
    QTest::newRow("refused connection changes nothing")
        << "serial network host:silent press refused" << State::NetworkConnecting << true << "N"
        << "snfh" << false << Connect << networkReady << none;
    QTest::newRow("press after a refused attempt ends it")
        << "serial network host:silent press refused press" << State::NetworkReady << false << "N"
        << "snfh" << false << Connect << networkDown << none;
    QTest::newRow("host that is no address ends the press at once")
        << "serial network host:not-an-address press" << State::NetworkConnecting << true << "N"
        << "snfh" << false << Connect << networkReady << none;
    QTest::newRow("empty host, then press: network ready")
        << "serial network host:empty press press" << State::NetworkReady << false << "N"
        << "snfh" << false << Connect << networkDown << none;
    QTest::newRow("串口 while connecting drops the attempt")
        << "serial network press serial" << State::SerialReady << false << "S"
        << "snfp" << false << Connect << serialReady << none;
    QTest::newRow("device closing the connection is taken down")
        << "serial network press accept drop" << State::NetworkReady << false << "N"
        << "snfh" << false << Connect << networkDown << once;
    QTest::newRow("after the device closed the next press connects")
        << "serial network press accept drop press accept" << State::NetworkConnected << true << "N"
        << "" << true << Disconnect << connectedTo << twice;

    // Device number selection.
    QTest::newRow("device number while connected disconnects")
        << "serial network press accept device" << State::NetworkReady << false << "N"
        << "snfph" << false << Connect << deviceChanged << once;
    QTest::newRow("device number while connecting drops the attempt")
        << "serial network press device" << State::NetworkReady << false << "N"
        << "snfph" << false << Connect << deviceChanged << none;
    QTest::newRow("device number while ready")
        << "serial network device" << State::NetworkReady << false << "N"
        << "snfph" << false << Connect << deviceChanged << none;
    QTest::newRow("device number on serial changes nothing")
        << "serial device" << State::SerialReady << false << "S"
        << "snfp" << false << Connect << serialReady << none;
    QTest::newRow("after a device number the next press connects")
        << "serial network press accept device press accept" << State::NetworkConnected << true
        << "N"
        << "" << true << Disconnect << connectedTo << twice;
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
    QCOMPARE(controller.linkUp(), caption == Disconnect);
    QCOMPARE(controller.view().status, bench.expand(status));
    for (QString &text : messages)
        text = bench.expand(text);
    QCOMPARE(bench.messages, messages);
    QVERIFY(shown == controller.view());

    // The transports are in the state the window claims.
    QCOMPARE(bench.serial.isOpen(), state == State::SerialOpen);
    const auto socketState = bench.network.socket()->state();
    if (state == State::NetworkConnected)
        QCOMPARE(socketState, QAbstractSocket::ConnectedState);
    else if (state != State::NetworkConnecting)
        QCOMPARE(socketState, QAbstractSocket::UnconnectedState);
}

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
    QCOMPARE(atMessage.size(), 1);
    QCOMPARE(atMessage[0].caption, Disconnect);
    QVERIFY(atMessage[0].switchOn);
    QCOMPARE(atMessage[0].status, bench.expand(QStringLiteral("{free}，已打开，9600,N,8,1")));
    // The boxes are disabled only once the operator has closed the message.
    QVERIFY(atMessage[0].serialBoxEnabled && atMessage[0].networkBoxEnabled);
    QVERIFY(!shown.serialBoxEnabled && !shown.networkBoxEnabled);

    bench.controller.press(QString(), QString());
    bench.controller.networkClicked(true);
    bench.controller.press(QString(), DeviceHost);
    QVERIFY(bench.waitForState(State::NetworkConnected));
    QCOMPARE(atMessage.size(), 2);
    QCOMPARE(atMessage[1], bench.controller.view());
    QCOMPARE(atMessage[1].caption, Disconnect);
}

void LinkControllerTest::boxesStayUsableWhenThePortIsLostDuringTheMessage() {
    Bench &bench = *m_bench;
    // The message box runs its own event loop; the adapter is pulled out
    // while it is shown.
    connect(&bench.controller, &LinkController::message, this, [&](const QString &) {
        bench.freePort.closeMaster();
        QVERIFY(bench.waitForState(State::SerialReady));
    });
    bench.controller.serialClicked(true);
    bench.controller.press(bench.port(QStringLiteral("free")), QString());

    QCOMPARE(bench.controller.state(), State::SerialReady);
    QVERIFY(!bench.controller.linkActive());
    QCOMPARE(EnabledLetters(bench.controller.view()), QStringLiteral("snfph"));
    QCOMPARE(bench.controller.view().caption, Connect);
    QVERIFY(!bench.serial.isOpen());
}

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

    // A stall changes the state but nothing the window shows.
    bench.controller.press(bench.port(QStringLiteral("missing")), QString());
    QCOMPARE(announcements, 1);
    QCOMPARE(states.count(), 1);
    QCOMPARE(states.last().at(0).value<State>(), State::SerialStalled);
}

void LinkControllerTest::linkActiveSetFromOutsideMovesTheState() {
    Bench &bench = *m_bench;
    bench.controller.serialClicked(true);
    bench.controller.press(bench.port(QStringLiteral("missing")), QString());
    QCOMPARE(bench.controller.state(), State::SerialStalled);
    bench.controller.setLinkActive(false);
    QCOMPARE(bench.controller.state(), State::SerialReady);
    // So the next press connects rather than taking the link down.
    bench.controller.press(bench.port(QStringLiteral("free")), QString());
    QCOMPARE(bench.controller.state(), State::SerialOpen);
}

void LinkControllerTest::aPortTheUserMayNotOpenStallsAndSaysHowToGetPermission() {
    // Root may open anything, so the press is made as an ordinary user.
    if (const QString whyNot = WhyNotAsNobody(); !whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    const auto pressAsNobody = [&](const QString &device) {
        QProcess probe;
        probe.start(Runuser(),
                    AsNobody(QStringLiteral(LINK_OPEN_PROBE), {QStringLiteral("--press"), device}));
        probe.waitForFinished(30000);
        return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(u'\n');
    };
    if (pressAsNobody(QStringLiteral("/dev/tarvelo-no-such-port")) !=
        QStringList{QStringLiteral("SerialStalled")})
        QSKIP("the probe cannot run as nobody here (a folder on its path is closed to it)");

    // The pseudo-terminal belongs to root and only root may use it.
    PtyPair closed;
    QVERIFY(closed.ok());
    QCOMPARE(chmod(QFile::encodeName(closed.slavePath()).constData(), 0600), 0);
    const QString name = PortNames::DisplayName(closed.slavePath());
    QCOMPARE(pressAsNobody(closed.slavePath()),
             (QStringList{QStringLiteral("SerialStalled"),
                          QStringLiteral("当前用户无权打开串口 %1！请将用户加入 dialout 组"
                                         "（sudo usermod -aG dialout $USER），"
                                         "注销并重新登录后再连接。")
                              .arg(name)}));
}

QTEST_GUILESS_MAIN(LinkControllerTest)
#include "tst_linkcontroller.moc"
