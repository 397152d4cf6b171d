// Every operator command reaches the peer as its frame, through the real
// widgets and a real link, and every frame sent is logged.

#include "appfixture.h"
#include "hextext.h"
#include "linkhelpers.h"
#include "operatorinput.h"
#include "operatortexts.h"

#include "link/linkcontroller.h"
#include "protocol/commlog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

// The 127.x.x.x range is loopback, so several peers can listen on one machine at addresses of
// their own. This one ends in 1, which lets a rewrite to device 5 show as 127.0.2.5.
const QString Host = QStringLiteral("127.0.2.1");
// Its last part is no device number that the tests choose.
const QString NumberHost = QStringLiteral("127.0.2.20");

// The members hold what the operator types, in decimal: "63" goes out as 3F. It is an aggregate,
// so a row may list only the leading members and the rest keep these defaults. The order therefore
// matters: {"01", "63", "63", "99"} sets the preset and leaves the track at "00".
struct Fields {
    QString address = QStringLiteral("01");
    QString pan = QStringLiteral("63");
    QString tilt = QStringLiteral("63");
    QString preset = QStringLiteral("01");
    QString track = QStringLiteral("00");
};

// Typed into each field in turn, a click moving into the next, as the
// operator fills them in; typing never runs a list's selection handler.
bool typeFields(AppFixture &app, const Fields &f) {
    // Typing needs the keyboard focus, so the window is brought to the front first, but only if it
    // is not active already.
    if (!app.window->isActiveWindow() && !app.showActive())
        return false;
    // The first of each pair is the object name by which the combo box is looked up. The names are
    // UTF-8 literals, hence the fromUtf8 in the loop.
    const std::pair<const char *, QString> fields[] = {
        {"探照灯", f.address}, {"水平速度", f.pan}, {"垂直速度", f.tilt},
        {"预置位", f.preset},  {"巡迹", f.track},
    };
    for (const auto &[name, text] : fields) {
        // Stops at the first field that does not take its text, so the caller's QVERIFY fails
        // there and no command is sent from half-filled fields.
        if (!typeInto(app.child<QComboBox>(QString::fromUtf8(name)), text))
            return false;
    }
    return true;
}

// Presses, releases or clicks the control the way the operator would.
void operate(AppFixture &app, const QString &control, const QString &action) {
    // "press" leaves the button held, so a move can be read without the stop that letting go would
    // add. "release" sends the release alone, with no press before it. Any action not named here
    // counts as a click.
    auto *button = app.child<QPushButton>(control);
    if (action == QLatin1String("press"))
        QTest::mousePress(button, Qt::LeftButton);
    else if (action == QLatin1String("right-press"))
        QTest::mousePress(button, Qt::RightButton);
    else if (action == QLatin1String("release"))
        QTest::mouseRelease(button, Qt::LeftButton);
    else
        QTest::mouseClick(button, Qt::LeftButton);
}

// Opens the list with a click on its arrow and closes it with Escape.
bool openAndEscape(QComboBox *list) {
    // Six pixels in from the right edge is the arrow. A click further left would land in the text
    // of the editable field and open nothing.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->width() - 6, list->height() / 2));
    QWidget *popup = list->view()->window();
    // Escape is pressed only once the list is on screen; sent earlier, it could reach some other
    // widget and leave the list open.
    if (!QTest::qWaitForWindowExposed(popup) || !pressKey(Qt::Key_Escape))
        return false;
    return QTest::qWaitFor([popup] { return !popup->isVisible(); }, 1000);
}

// Both signs must be there: the property and a tooltip that tells the operator something. A
// property never set reads as false, so an untouched field counts as unmarked.
bool isMarked(QComboBox *field) {
    return field->property("invalid").toBool() && !field->toolTip().isEmpty();
}

} // namespace

// Lets QTest keep a Fields in a data column. It has to stand outside the unnamed namespace and
// before the first addColumn<Fields> or QFETCH of that type.
Q_DECLARE_METATYPE(Fields)

class CommandsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by name: the one ending in _data fills a table, then the slot
    // without the suffix runs once for each row. Renaming one of a pair means renaming both.
    void commandPutsItsFrameOnTheLink_data();
    void commandPutsItsFrameOnTheLink();
    void framesSentBackToBackLeaveWholeAndInOrder();
    void nothingIsSentWithoutALinkAndOneNoticeSaysSo();
    void pressesThatGoNowhereSayWhyAtMostOnceASecond_data();
    void pressesThatGoNowhereSayWhyAtMostOnceASecond();
    void holdingSendsOneMoveAndReleasingOutsideStillStops_data();
    void holdingSendsOneMoveAndReleasingOutsideStillStops();
    void keyboardOnADirectionButtonSendsNothing();
    void cruiseToggleLocksThePadAndSendsStartThenStop();
    void cruiseWithoutALinkOnlyShowsTheMessage();
    void cruiseStaysOnAcrossADisconnectUntilCancelled();
    void cruiseCaptionChangesOnlyWithTheFrameThatSaysSo();
    void fieldThatIsNoByteIsMarkedAndSendsNothing_data();
    void fieldThatIsNoByteIsMarkedAndSendsNothing();
    void logShowsEverySentFrameAndClears();
    void clearDiscardsUnreadSerialInput();
    void deviceNumberOnTheNetworkDisconnectsAndRewritesTheHost();
    void deviceNumberRewritesOnlyHostTextsItCanRead_data();
    void deviceNumberRewritesOnlyHostTextsItCanRead();
    void deviceNumberOnTheSerialLineChangesOnlyTheNextFrames();
    void deviceNumberChangesTheHostOnlyWhenChosenFromTheList_data();
    void deviceNumberChangesTheHostOnlyWhenChosenFromTheList();
    void wheelTurnsAListOnlyWhileItHasTheFocus_data();
    void wheelTurnsAListOnlyWhileItHasTheFocus();
};

// Every command over both links: each row once on the network, once on the
// serial line.
void CommandsTest::commandPutsItsFrameOnTheLink_data() {
    // The columns must exist before the first row is added. The values streamed into a row have to
    // follow this order and these types, and QFETCH later finds them by these names.
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QByteArray>("frame");

    // One call adds two rows that differ only in the transport, so both links are held to the same
    // seven bytes. The transport is part of the row's name, which keeps the names distinct.
    auto row = [](const char *tag, const char *control, const char *action, Fields fields,
                  const char *frame) {
        for (const char *transport : {"network", "serial"})
            QTest::addRow("%s: %s", transport, tag)
                << QString::fromLatin1(transport) << QString::fromUtf8(control)
                << QString::fromUtf8(action) << fields << Hex(frame);
    };
    Fields f;
    // The seventh byte is the sum of the second to the sixth, modulo 256: 01 + 00 + 04 + 3F + 00 =
    // 44. The tilt byte stays 00 although the tilt field reads 63, since this move only pans.
    row("left press", "左", "press", f, "FF 01 00 04 3F 00 44");
    // The release comes with no press before it and must still send the stop.
    row("left release", "左", "release", f, "FF 01 00 00 00 00 01");
    // A diagonal joins the bits of its two directions: 04 for left and 08 for up give 0C, and both
    // speeds are sent. The right mouse button drives the head just as the left one does.
    row("up-left, right mouse button", "左上", "right-press", f, "FF 01 00 0C 3F 3F 8B");
    row("up-right", "右上", "press", f, "FF 01 00 0A 3F 3F 89");
    row("right", "右", "press", f, "FF 01 00 02 3F 00 42");
    row("up, slowest speed", "上", "press", {"01", "63", "00"}, "FF 01 00 08 00 00 09");
    // The largest address makes the sum overflow: FF + 12 + 40 + 40 = 191 in hex, of which only 91
    // is sent.
    row("down-right at 255", "右下", "press", {"255", "64", "64"}, "FF FF 00 12 40 40 91");
    // The pan field holds 20, yet its byte goes out as 00: 05 + 10 + 40 = 55.
    row("down ignores pan speed", "下", "press", {"05", "20", "64"}, "FF 05 00 10 00 40 55");
    row("down-left", "左下", "press", f, "FF 01 00 14 3F 3F 93");
    row("set preset 01", "设置", "click", f, "FF 01 00 03 00 01 05");
    // A single digit is enough, and 0 is a valid preset number.
    row("set typed preset 0", "设置", "click", {"01", "63", "63", "0"}, "FF 01 00 03 00 00 04");
    // The number is read as decimal, so 99 becomes 63 in hex. This is the same frame that starts
    // the cruise in the tests below.
    row("call preset 99", "调用", "click", {"01", "63", "63", "99"}, "FF 01 00 07 00 63 6B");
    // The upper end of the byte range: 01 + 05 + FF = 105 in hex, so the checksum wraps to 05.
    row("delete preset 255", "删除", "click", {"01", "63", "63", "255"}, "FF 01 00 05 00 FF 05");
    row("call track 03", "调用巡迹", "click", {"01", "63", "63", "01", "03"},
        "FF 01 00 4F 01 03 54");
    row("call typed track 200", "调用巡迹", "click", {"01", "63", "63", "01", "200"},
        "FF 01 00 4F 01 C8 19");
    row("stop track", "停止巡迹", "click", f, "FF 01 00 00 00 00 01");
    row("lamp on", "开", "click", f, "FF 01 00 09 00 02 0C");
    row("lamp off", "关", "click", f, "FF 01 00 0B 00 02 0E");
    // A leading zero does not make the number octal: 064 is decimal 64, or 40 in hex, and 40 + 0B
    // + 02 = 4D. The other fields keep their defaults.
    row("typed address 064", "关", "click", {"064"}, "FF 40 00 0B 00 02 4D");
}

void CommandsTest::commandPutsItsFrameOnTheLink() {
    QFETCH(QString, transport);
    QFETCH(QString, control);
    QFETCH(QString, action);
    QFETCH(Fields, fields);
    QFETCH(QByteArray, frame);

    AppFixture app;
    if (transport == u"serial") {
        // A pseudo-terminal pair stands in for the serial cable: the window opens one end as its
        // port and the test reads the other.
        PtyPair pty;
        QVERIFY(pty.ok());
        QVERIFY(connectSerial(app, pty));
        QVERIFY(typeFields(app, fields));
        operate(app, control, action);
        // Both sides are turned into spaced hex so that a failed comparison prints readable bytes.
        QCOMPARE(readPty(app, pty, 7).toHex(' '), frame.toHex(' '));
        return;
    }
    TcpPeer peer(Host);
    QVERIFY(peer.listening());
    QVERIFY(connectNetwork(app, peer, Host));
    QVERIFY(typeFields(app, fields));
    operate(app, control, action);
    QCOMPARE(peer.read(7).toHex(' '), frame.toHex(' '));
    // The seven bytes must be all that was sent; a repeated or trailing frame would turn up in
    // this short wait.
    QCOMPARE(peer.readFor(30), QByteArray());
    // The log holds this one entry and nothing from connecting. Each byte is followed by a space,
    // the last one too, which is why a space is added to the joined hex.
    QCOMPARE(app.window->commLog().text(),
             QStringLiteral("\r\n-->发送：%1\r\n")
                 .arg(QString::fromLatin1(frame.toHex(' ').toUpper() + ' ')));
}

void CommandsTest::framesSentBackToBackLeaveWholeAndInOrder() {
    AppFixture app;
    PtyPair pty;
    QVERIFY(connectSerial(app, pty));
    // An empty Fields means the defaults: address 01, both speeds 63, preset 01 and track 00.
    QVERIFY(typeFields(app, {}));
    // Three frames within one handler's time, as the schedule sends them.
    QTest::mouseClick(app.child<QPushButton>(QStringLiteral("开")), Qt::LeftButton);
    QTest::mouseClick(app.child<QPushButton>(QStringLiteral("关")), Qt::LeftButton);
    QTest::mouseClick(app.child<QPushButton>(QStringLiteral("停止巡迹")), Qt::LeftButton);
    // 21 bytes are three frames of seven. Comparing them as one block catches a lost or
    // interleaved byte as well as a wrong order.
    QCOMPARE(readPty(app, pty, 21).toHex(' '),
             Hex("FF 01 00 09 00 02 0C FF 01 00 0B 00 02 0E FF 01 00 00 00 00 01").toHex(' '));
}

void CommandsTest::nothingIsSentWithoutALinkAndOneNoticeSaysSo() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(typeFields(app, {}));
    // Kept to show below that refused commands leave the checksum byte of the window's frame as it
    // was. Lamp off, for one, would have put 0E there.
    const Frame before = app.window->commandFrame();
    for (const char *name : {"设置", "调用", "删除", "调用巡迹", "停止巡迹", "开", "关"})
        QTest::mouseClick(app.child<QPushButton>(QString::fromUtf8(name)), Qt::LeftButton);
    // A direction button sends on press and again on release, so both halves are tried without a
    // link.
    auto *left = app.child<QPushButton>(QStringLiteral("左"));
    QTest::mousePress(left, Qt::LeftButton);
    QTest::mouseRelease(left, Qt::LeftButton);
    // All within the second the clock shows: one line.
    QCOMPARE(app.window->commLog().text(),
             QStringLiteral("\r\n==指令未发送：未连接设备，09:05:07\r\n"));
    QCOMPARE(app.window->commandFrame()[6], before[6]);
    QVERIFY(app.messages.texts.isEmpty());
    // The peer was listening the whole time, so a command that opened a connection by itself would
    // be seen here.
    QVERIFY(!peer.waitForClient(50));
}

void CommandsTest::pressesThatGoNowhereSayWhyAtMostOnceASecond_data() {
    QTest::addColumn<bool>("linkLost"); // connected, then the device went away
    QTest::addColumn<QString>("why");
    QTest::newRow("no link") << false << QStringLiteral("未连接设备");
    QTest::newRow("the link being rebuilt") << true << QStringLiteral("正在重新连接");
}

void CommandsTest::pressesThatGoNowhereSayWhyAtMostOnceASecond() {
    QFETCH(bool, linkLost);
    QFETCH(QString, why);
    AppFixture app;
    TcpPeer peer(QStringLiteral("127.101.1.1"));
    if (linkLost) {
        QVERIFY(connectNetwork(app, peer, QStringLiteral("127.101.1.1")));
        // Connecting reports success in a message of its own. It is dropped here so that the check
        // at the end sees only messages caused by the presses.
        app.messages.texts.clear();
        peer.goAway();
        // The window learns of the loss only through the event loop, so this keeps running it
        // until the state changes. Pressing earlier could find the link still counted as up.
        QTRY_COMPARE(app.window->linkController().state(),
                     LinkController::State::NetworkRebuilding);
    }
    QVERIFY(typeFields(app, {}));
    // Starts from an empty log, so the whole text can be compared after the first press.
    app.window->commLog().clear();
    // The notice up to its time. Without the time, one string can count the notices of different
    // seconds.
    const QString said = QStringLiteral("\r\n==指令未发送：") + why + QStringLiteral("，");

    // A press of 开; then, within its second, 关 and a held arrow: one line.
    operate(app, QStringLiteral("开"), QStringLiteral("click"));
    QCOMPARE(app.window->commLog().text(), said + QStringLiteral("09:05:07\r\n"));
    operate(app, QStringLiteral("关"), QStringLiteral("click"));
    operate(app, QStringLiteral("上"), QStringLiteral("press"));
    QCOMPARE(app.window->commLog().text().count(said), 1);
    // The arrow held on into the next second, and let go: still the one press.
    app.clock.time = app.clock.time.addSecs(2);
    // The clock now reads 09:05:09, so the limit of one notice a second no longer holds anything
    // back. That none is added shows that a release does not count as a press.
    operate(app, QStringLiteral("上"), QStringLiteral("release"));
    QCOMPARE(app.window->commLog().text().count(said), 1);
    // A preset called then is a press of its own.
    operate(app, QStringLiteral("调用"), QStringLiteral("click"));
    QCOMPARE(app.window->commLog().text().count(said), 2);
    QVERIFY(app.window->commLog().text().endsWith(said + QStringLiteral("09:05:09\r\n")));
    // A refused command must not appear as a sent frame either.
    QVERIFY(!app.window->commLog().text().contains(CommLog::SentLabel));
    QVERIFY(app.messages.texts.isEmpty());
}

void CommandsTest::holdingSendsOneMoveAndReleasingOutsideStillStops_data() {
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::newRow("left button") << Qt::LeftButton;
    QTest::newRow("right button") << Qt::RightButton;
    QTest::newRow("middle button") << Qt::MiddleButton;
}

// The button looks pressed for as long as it drives the head, whichever
// mouse button holds it and wherever the pointer goes meanwhile.
void CommandsTest::holdingSendsOneMoveAndReleasingOutsideStillStops() {
    QFETCH(Qt::MouseButton, mouseButton);
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    QVERIFY(typeFields(app, {}));
    auto *up = app.child<QPushButton>(QStringLiteral("上"));
    QTest::mousePress(up, mouseButton);
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 01 00 08 00 3F 48").toHex(' '));
    // QAbstractButton goes down by itself for the left mouse button only. For the right and middle
    // rows this holds only if the window sets the state.
    QVERIFY(up->isDown());
    // The negative x lies left of the button. A plain QPushButton would pop up again once the
    // pointer leaves it, while this one has to stay down.
    QTest::mouseMove(up, QPoint(-40, 200));
    QCOMPARE(peer.readFor(300), QByteArray()); // held: nothing more
    QVERIFY(up->isDown());
    // Let go with the pointer well outside the button.
    QTest::mouseRelease(up, mouseButton, {}, QPoint(-40, 200));
    // The stop must follow wherever the pointer is, or the head would go on moving with nobody
    // holding the button.
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 01 00 00 00 00 01").toHex(' '));
    QVERIFY(!up->isDown());
    // One release gives one stop, with no second frame behind it.
    QCOMPARE(peer.readFor(50), QByteArray());
}

void CommandsTest::keyboardOnADirectionButtonSendsNothing() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    auto *right = app.child<QPushButton>(QStringLiteral("右"));
    right->setFocus();
    // Space on a focused QPushButton normally presses and releases it, which here would send a
    // move and then a stop.
    QTest::keyClick(right, Qt::Key_Space);
    QTest::keyClick(right, Qt::Key_Return);
    QCOMPARE(peer.readFor(50), QByteArray());
    QCOMPARE(app.window->commLog().text(), QString());
}

void CommandsTest::cruiseToggleLocksThePadAndSendsStartThenStop() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    QVERIFY(typeFields(app, {}));
    auto *cruise = app.child<QPushButton>(QStringLiteral("中"));
    // The eight directions around the centre button. The centre one is left out because it has to
    // stay enabled to cancel the cruise.
    const QStringList pad = {"左上", "上", "右上", "右", "右下", "下", "左下", "左"};

    QTest::mouseClick(cruise, Qt::LeftButton);
    QCOMPARE(cruise->text(), CruiseCancelCaption);
    QVERIFY(app.window->autoCruiseActive());
    for (const QString &name : pad)
        QVERIFY2(!app.child<QPushButton>(name)->isEnabled(), qPrintable(name));
    // Starting the cruise is a call of preset 99: 01 + 07 + 63 = 6B in hex.
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 01 00 07 00 63 6B").toHex(' '));

    QTest::mouseClick(cruise, Qt::LeftButton);
    QCOMPARE(cruise->text(), CruiseStartCaption);
    QVERIFY(!app.window->autoCruiseActive());
    for (const QString &name : pad)
        QVERIFY2(app.child<QPushButton>(name)->isEnabled(), qPrintable(name));
    // Cancelling sends the same stop as letting go of a direction button.
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 01 00 00 00 00 01").toHex(' '));
}

void CommandsTest::cruiseWithoutALinkOnlyShowsTheMessage() {
    AppFixture app;
    auto *cruise = app.child<QPushButton>(QStringLiteral("中"));
    QTest::mouseClick(cruise, Qt::LeftButton);
    // Unlike the other commands, the cruise button answers a missing link with a message and
    // writes nothing to the log.
    QCOMPARE(app.messages.texts, QStringList{ConnectFirstMessage});
    QCOMPARE(cruise->text(), CruiseStartCaption);
    QVERIFY(!app.window->autoCruiseActive());
    QVERIFY(app.child<QPushButton>(QStringLiteral("上"))->isEnabled());
    QCOMPARE(app.window->commLog().text(), QString());
}

void CommandsTest::cruiseStaysOnAcrossADisconnectUntilCancelled() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    QVERIFY(typeFields(app, {}));
    auto *cruise = app.child<QPushButton>(QStringLiteral("中"));
    QTest::mouseClick(cruise, Qt::LeftButton);
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 01 00 07 00 63 6B").toHex(' '));

    pressConnect(app); // disconnect
    QCOMPARE(caption(app), ConnectCaption);
    // Drops the messages of the first connection, so the next comparison sees just the one caused
    // by the click.
    app.messages.texts.clear();
    QTest::mouseClick(cruise, Qt::LeftButton);
    QCOMPARE(app.messages.texts, QStringList{ConnectFirstMessage});
    // The refused click must not end the cruise: no stop reached the head, so the caption and the
    // locked pad stay as they were.
    QCOMPARE(cruise->text(), CruiseCancelCaption);
    QVERIFY(!app.child<QPushButton>(QStringLiteral("左"))->isEnabled());

    // A second peer at another address, so what it reads can only have come over the new link.
    TcpPeer again(QStringLiteral("127.0.2.2"));
    QVERIFY(connectNetwork(app, again, QStringLiteral("127.0.2.2")));
    QTest::mouseClick(cruise, Qt::LeftButton);
    // These are the first bytes the new peer gets, which shows that reconnecting neither repeats
    // the start nor sends a stop by itself.
    QCOMPARE(again.read(7).toHex(' '), Hex("FF 01 00 00 00 00 01").toHex(' '));
    QVERIFY(app.child<QPushButton>(QStringLiteral("左"))->isEnabled());
}

void CommandsTest::cruiseCaptionChangesOnlyWithTheFrameThatSaysSo() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    app.messages.texts.clear();
    QVERIFY(typeFields(app, {}));
    auto *cruise = app.child<QPushButton>(QStringLiteral("中"));
    auto *address = app.child<QComboBox>(QStringLiteral("探照灯"));
    auto *left = app.child<QPushButton>(QStringLiteral("左"));

    // With no address to start it at, no cruise is shown.
    QVERIFY(typeInto(address, QStringLiteral("abc"), 40));
    // The address is checked before the caption changes. Otherwise the window would show a cruise
    // that was never started and lock the pad for nothing.
    QTest::mouseClick(cruise, Qt::LeftButton);
    QCOMPARE(cruise->text(), CruiseStartCaption);
    QVERIFY(left->isEnabled());
    QVERIFY(isMarked(address));
    QCOMPARE(peer.readFor(30), QByteArray());

    QVERIFY(typeInto(address, QStringLiteral("01"), 40));
    QTest::mouseClick(cruise, Qt::LeftButton);
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 01 00 07 00 63 6B").toHex(' '));

    // Cancelled with no address to stop it at: the head cruises on, and the
    // window goes on saying so until the stop has gone out.
    QVERIFY(typeInto(address, QString(), 40));
    QTest::mouseClick(cruise, Qt::LeftButton);
    QCOMPARE(cruise->text(), CruiseCancelCaption);
    QVERIFY(app.window->autoCruiseActive());
    QVERIFY(!left->isEnabled());
    QVERIFY(isMarked(address));
    QCOMPARE(peer.readFor(30), QByteArray());

    // With a valid address back in the field, a single click is enough: the failed attempt left
    // the cruise on, so this click cancels it.
    QVERIFY(typeInto(address, QStringLiteral("01"), 40));
    QTest::mouseClick(cruise, Qt::LeftButton);
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 01 00 00 00 00 01").toHex(' '));
    QCOMPARE(cruise->text(), CruiseStartCaption);
    QVERIFY(left->isEnabled());
    QVERIFY(app.messages.texts.isEmpty());
}

void CommandsTest::fieldThatIsNoByteIsMarkedAndSendsNothing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    // Besides plain non-numbers these cover both ends of the range, a fraction and a number far
    // too long for an int. " 5" is here because QString's own conversion skips leading spaces and
    // would accept it.
    const QStringList bad = {"", " ", "abc", "256", "-1", "1.5", " 5", QString(300, '9')};
    for (const QString &text : bad) {
        // The text is cut to eight characters for the row's name, which keeps the 300 digits out
        // of the test output.
        QTest::addRow("address '%s'", qPrintable(text.left(8))) << "探照灯"
                                                                << "开" << text;
        QTest::addRow("preset '%s'", qPrintable(text.left(8))) << "预置位"
                                                               << "调用" << text;
    }
    QTest::newRow("pan speed of a pan move") << "水平速度"
                                             << "左"
                                             << "abc";
    // Digits followed by something else are refused as a whole, not read as 8.
    QTest::newRow("track") << "巡迹"
                           << "调用巡迹"
                           << "8x";
}

void CommandsTest::fieldThatIsNoByteIsMarkedAndSendsNothing() {
    QFETCH(QString, field);
    QFETCH(QString, control);
    QFETCH(QString, text);

    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    app.messages.texts.clear();
    QVERIFY(typeFields(app, {}));
    auto *box = app.child<QComboBox>(field);
    QVERIFY(typeInto(box, text));
    // The direction button is only pressed: with valid text a click would send a move and a stop,
    // and the last check expects one frame.
    operate(app, control,
            control == QStringLiteral("左") ? QStringLiteral("press") : QStringLiteral("click"));
    QCOMPARE(peer.readFor(30), QByteArray());
    QCOMPARE(app.window->commLog().text(), QString());
    QVERIFY(isMarked(box));
    QVERIFY(app.messages.texts.isEmpty()); // no box: it would swallow a release

    QVERIFY(typeInto(box, QStringLiteral("07")));
    // The mark goes as soon as the text is valid, before any command is sent again.
    QVERIFY(!isMarked(box));
    operate(app, control,
            control == QStringLiteral("左") ? QStringLiteral("press") : QStringLiteral("click"));
    // Only the length is checked, since the content depends on which field and command the row
    // chose.
    QCOMPARE(peer.read(7).size(), 7);
}

void CommandsTest::logShowsEverySentFrameAndClears() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    QVERIFY(typeFields(app, {}));
    auto *lampOn = app.child<QPushButton>(QStringLiteral("开"));
    auto *display = app.child<QPlainTextEdit>(QStringLiteral("TxtDisplay"));
    QTest::mouseClick(lampOn, Qt::LeftButton);
    QTest::mouseClick(lampOn, Qt::LeftButton);
    // One entry is 31 characters: two for each line break, six for the label, and three for each
    // of the seven bytes.
    const QString entry = QStringLiteral("\r\n-->发送：FF 01 00 09 00 02 0C \r\n");
    QCOMPARE(app.window->commLog().text(), entry + entry);
    // The panel takes what came within a screen refresh at its end.
    QTRY_COMPARE(display->toPlainText(), QString(entry + entry).replace("\r\n", "\n"));

    // Two frames are logged already, so counting from 2 brings the log to 16 entries, or 496
    // characters.
    for (int i = 2; i < 16; ++i)
        QTest::mouseClick(lampOn, Qt::LeftButton);
    QCOMPARE(app.window->commLog().text().size(), 16 * 31);
    QTest::mouseClick(lampOn, Qt::LeftButton); // the 17th reaches 527 characters: all gone
    // The log is emptied as a whole, not trimmed from the front, and the entry that reached the
    // limit goes with it. The next frame starts it afresh.
    QCOMPARE(app.window->commLog().text(), QString());
    QTest::mouseClick(lampOn, Qt::LeftButton);
    QCOMPARE(app.window->commLog().text(), entry);

    QTest::mouseClick(app.child<QPushButton>(QStringLiteral("CmdClearReceive")), Qt::LeftButton);
    QCOMPARE(app.window->commLog().text(), QString());
    QTRY_COMPARE(display->toPlainText(), QString());
}

void CommandsTest::clearDiscardsUnreadSerialInput() {
    AppFixture app;
    PtyPair pty;
    QVERIFY(connectSerial(app, pty));
    QVERIFY(pty.writeMaster(Hex("FF 01 00 07 00 01 09")));
    // Waits until the bytes have reached the port. Clearing sooner would find nothing to discard,
    // and they would arrive afterwards.
    QVERIFY(app.window->serialLink().port()->waitForReadyRead(2000));
    QTest::mouseClick(app.child<QPushButton>(QStringLiteral("CmdClearReceive")), Qt::LeftButton);
    // The gathering runs its course and finds nothing.
    QTRY_VERIFY(!app.timer("Rtimer")->isActive());
    // The bytes had already started the timer, so it may still run out, but it must not count or
    // log anything from what was cleared.
    QCOMPARE(app.window->receiveTickCount(), 0);
    QCOMPARE(app.window->commLog().text(), QString());
}

void CommandsTest::deviceNumberOnTheNetworkDisconnectsAndRewritesTheHost() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    QVERIFY(chooseInOpenList(app.child<QComboBox>(QStringLiteral("探照灯")), 5));

    auto *host = app.child<QLineEdit>(QStringLiteral("设备IP"));
    QCOMPARE(host->text(), QStringLiteral("127.0.2.5"));
    QVERIFY(host->isEnabled());
    QCOMPARE(caption(app), ConnectCaption);
    QCOMPARE(app.child<QLineEdit>(QStringLiteral("TxtStatus"))->text(), DeviceChangedStatus);
    QVERIFY(app.child<QCheckBox>(QStringLiteral("串口"))->isEnabled());
    QVERIFY(app.child<QComboBox>(QStringLiteral("ComboComm"))->isEnabled());
    QVERIFY(!app.window->linkController().linkActive());
    // The only message is the one from connecting; the change of device is reported in the status
    // field instead.
    QCOMPARE(app.messages.texts, QStringList{LinkController::ConnectedMessage});
    // The window's side is down at once, but the peer's socket notices the close only when events
    // are handled, hence the retry.
    QTRY_COMPARE(peer.client()->state(), QAbstractSocket::UnconnectedState);
}

void CommandsTest::deviceNumberRewritesOnlyHostTextsItCanRead_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("rewritten");
    QTest::newRow("last part") << "10.1.2.20" << 5 << "10.1.2.5";
    QTest::newRow("leading zeros") << "10.001.002.020" << 5 << "10.1.2.5";
    QTest::newRow("two parts") << "10.1" << 200 << "10.1.0.200";
    QTest::newRow("empty") << "" << 12 << "0.0.0.12";
    QTest::newRow("five parts kept") << "1.2.3.4.5" << 7 << "1.2.3.4.5";
    QTest::newRow("trailing dot kept") << "10.1.2." << 7 << "10.1.2.";
    QTest::newRow("name kept") << "camera" << 7 << "camera";
}

void CommandsTest::deviceNumberRewritesOnlyHostTextsItCanRead() {
    QFETCH(QString, host);
    QFETCH(int, number);
    QFETCH(QString, rewritten);
    AppFixture app;
    // No connection is made here: the rewriting depends on the chosen transport, not on a link
    // being up.
    QVERIFY(chooseTransport(app, QStringLiteral("网络")));
    auto *box = app.child<QLineEdit>(QStringLiteral("设备IP"));
    QVERIFY(typeInto(box, host));
    QVERIFY(chooseInOpenList(app.child<QComboBox>(QStringLiteral("探照灯")), number));
    QCOMPARE(box->text(), rewritten);
    // The status tells of the new device even in the rows where the host text is kept.
    QCOMPARE(app.child<QLineEdit>(QStringLiteral("TxtStatus"))->text(), DeviceChangedStatus);
    QVERIFY(app.messages.texts.isEmpty());
}

void CommandsTest::deviceNumberOnTheSerialLineChangesOnlyTheNextFrames() {
    AppFixture app;
    PtyPair pty;
    QVERIFY(connectSerial(app, pty));
    auto *numbers = app.child<QComboBox>(QStringLiteral("探照灯"));
    // Taken before the choice, since the serial line must leave whatever status was shown
    // untouched.
    const QString status = app.child<QLineEdit>(QStringLiteral("TxtStatus"))->text();
    QVERIFY(chooseInOpenList(numbers, 7));
    QCOMPARE(app.child<QLineEdit>(QStringLiteral("TxtStatus"))->text(), status);
    QCOMPARE(caption(app), DisconnectCaption);
    // The choice by itself sends nothing; the new number first appears in the lamp frame below,
    // where 07 + 09 + 02 = 12 in hex.
    QCOMPARE(readPty(app, pty, 1, 50), QByteArray());
    QTest::mouseClick(app.child<QPushButton>(QStringLiteral("开")), Qt::LeftButton);
    QCOMPARE(readPty(app, pty, 7).toHex(' '), Hex("FF 07 00 09 00 02 12").toHex(' '));
}

void CommandsTest::deviceNumberChangesTheHostOnlyWhenChosenFromTheList_data() {
    // How the number comes into 探照灯, what ends the typing, and then: is
    // the link still up, what 设备IP reads, what the next command sends.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("linkStays");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("next");
    const QString host = NumberHost;
    // Entries 70 .. 79 start with 7; there is no entry "7".
    QTest::newRow("7 typed, Tab") << "type"
                                  << "7"
                                  << "Tab" << true << host << Hex("FF 07 00 09 00 02 12");
    QTest::newRow("07 typed, Tab") << "type"
                                   << "07"
                                   << "Tab" << true << host << Hex("FF 07 00 09 00 02 12");
    QTest::newRow("05 typed, Return") << "type"
                                      << "05"
                                      << "Return" << true << host << Hex("FF 05 00 09 00 02 10");
    QTest::newRow("01 typed, a click on 设置")
        << "type"
        << "01"
        << "click 设置" << true << host << Hex("FF 01 00 03 00 01 05");
    QTest::newRow("05 typed, the list opened and closed with Escape")
        << "type"
        << "05"
        << "open, Escape" << true << host << Hex("FF 05 00 09 00 02 10");
    QTest::newRow("05 pasted, Tab") << "paste"
                                    << "05"
                                    << "Tab" << true << host << Hex("FF 05 00 09 00 02 10");
    // The empty frame means that the command afterwards must send nothing, because choosing from
    // the list has closed the link.
    QTest::newRow("05 chosen in the open list") << "open list"
                                                << "05"
                                                << "" << false << "127.0.2.5" << QByteArray();
    // An arrow key that moves to another entry counts as a choice, just like a click in the open
    // list. Here it arrives at number 1.
    QTest::newRow("down arrow on the list") << "arrow"
                                            << ""
                                            << "" << false << "127.0.2.1" << QByteArray();
}

void CommandsTest::deviceNumberChangesTheHostOnlyWhenChosenFromTheList() {
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QString, ending);
    QFETCH(bool, linkStays);
    QFETCH(QString, host);
    QFETCH(QByteArray, next);
    AppFixture app;
    TcpPeer peer(NumberHost);
    QVERIFY(connectNetwork(app, peer, NumberHost));
    auto *numbers = app.child<QComboBox>(QStringLiteral("探照灯"));
    if (how == "type")
        QVERIFY(typeInto(numbers, text));
    else if (how == "paste")
        QVERIFY(pasteInto(numbers, text));
    else if (how == "open list")
        QVERIFY(chooseInOpenList(numbers, text.toInt()));
    else
        QVERIFY(clickInto(numbers) && pressKey(Qt::Key_Down));
    if (ending == "Tab")
        QVERIFY(pressKey(Qt::Key_Tab));
    else if (ending == "Return")
        QVERIFY(pressKey(Qt::Key_Return));
    else if (ending == "open, Escape")
        QVERIFY(openAndEscape(numbers));
    // In the 设置 row this click is also what ends the typing. The other rows have finished by now
    // and use the lamp to show which address is sent.
    click(app, ending == "click 设置" ? "设置" : "开");

    // When nothing is expected, the test has to listen for a while; otherwise it reads just as
    // many bytes as the frame has.
    const QByteArray sent = next.isEmpty() ? peer.readFor(50) : peer.read(next.size());
    QCOMPARE(sent.toHex(' '), next.toHex(' '));
    QCOMPARE(caption(app) == DisconnectCaption, linkStays);
    QCOMPARE(app.child<QLineEdit>(QStringLiteral("设备IP"))->text(), host);
    if (linkStays)
        QCOMPARE(peer.client()->state(), QAbstractSocket::ConnectedState);
    // The entries are 0 to 255. An editable QComboBox adds typed text on Return by default, so the
    // window has to turn that off.
    QCOMPARE(numbers->count(), 256); // a typed number is never added
    QCOMPARE(app.messages.texts, QStringList{LinkController::ConnectedMessage});
}

void CommandsTest::wheelTurnsAListOnlyWhileItHasTheFocus_data() {
    QTest::addColumn<QString>("list");
    for (const char *name : {"探照灯", "水平速度", "垂直速度", "预置位", "巡迹"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void CommandsTest::wheelTurnsAListOnlyWhileItHasTheFocus() {
    QFETCH(QString, list);
    AppFixture app;
    TcpPeer peer(NumberHost);
    QVERIFY(connectNetwork(app, peer, NumberHost));
    auto *field = app.child<QComboBox>(list);
    const QString before = field->currentText();

    // Scrolling across the window with the focus in another field.
    QVERIFY(clickInto(app.child<QLineEdit>(QStringLiteral("水平角度"))));
    // The three turns add up to one step, so a list that followed them would not end where it
    // began. The last check below shows that a step of -1 does change this list.
    turnWheelOver(field, -1);
    turnWheelOver(field, 1);
    turnWheelOver(field, -1);
    QCOMPARE(field->currentText(), before);
    QVERIFY(!field->hasFocus());
    // Matters most for 探照灯, where a step through the list would drop the link and rewrite the
    // host.
    QCOMPARE(caption(app), DisconnectCaption);
    QCOMPARE(app.child<QLineEdit>(QStringLiteral("设备IP"))->text(), NumberHost);

    // With the focus in it, the wheel steps through its entries.
    QVERIFY(clickInto(field));
    // The field itself must take the wheel event once it has the focus, not a widget behind it.
    QCOMPARE(turnWheelOver(field, -1), field);
    QVERIFY(field->currentText() != before);
}

// Supplies a main that creates the application object and runs the private slots. The .moc include
// is needed because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(CommandsTest)
#include "tst_commands.moc"
