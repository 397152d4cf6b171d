// Every operator command reaches the peer as its frame, through the real
// widgets and a real link, and every frame sent is logged.

#include "appfixture.h"
#include "hextext.h"
#include "linkhelpers.h"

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

const QString Host = QStringLiteral("127.0.2.1");

struct Fields {
    QString address = QStringLiteral("01");
    QString pan = QStringLiteral("63");
    QString tilt = QStringLiteral("63");
    QString preset = QStringLiteral("01");
    QString track = QStringLiteral("00");
};

void typeFields(AppFixture &app, const Fields &f) {
    // Typed, not chosen: typing never runs a list's selection handler.
    app.child<QComboBox>(QStringLiteral("探照灯"))->setEditText(f.address);
    app.child<QComboBox>(QStringLiteral("水平速度"))->setEditText(f.pan);
    app.child<QComboBox>(QStringLiteral("垂直速度"))->setEditText(f.tilt);
    app.child<QComboBox>(QStringLiteral("预置位"))->setEditText(f.preset);
    app.child<QComboBox>(QStringLiteral("巡迹"))->setEditText(f.track);
}

// Presses, releases or clicks the control the way the operator would.
void operate(AppFixture &app, const QString &control, const QString &action) {
    auto *button = app.child<QPushButton>(control);
    if (action == QLatin1String("press"))
        QTest::mousePress(button, Qt::LeftButton);
    else if (action == QLatin1String("right-press"))
        QTest::mousePress(button, Qt::RightButton);
    else if (action == QLatin1String("release"))
        QTest::mouseRelease(button, Qt::LeftButton);
    else
        button->click();
}

bool isMarked(QComboBox *field) {
    return field->property("invalid").toBool() && !field->toolTip().isEmpty();
}

} // namespace

Q_DECLARE_METATYPE(Fields)

class CommandsTest : public QObject {
    Q_OBJECT
private slots:
    void commandPutsItsFrameOnTheNetwork_data() { commandTable(); }
    void commandPutsItsFrameOnTheNetwork();
    void commandPutsItsFrameOnTheSerialLine_data() { commandTable(); }
    void commandPutsItsFrameOnTheSerialLine();
    void framesSentBackToBackLeaveWholeAndInOrder();
    void nothingIsSentOrLoggedWithoutALink();
    void holdingSendsOneMoveAndReleasingOutsideStillStops();
    void keyboardOnADirectionButtonSendsNothing();
    void cruiseToggleLocksThePadAndSendsStartThenStop();
    void cruiseWithoutALinkOnlyShowsTheMessage();
    void cruiseStaysOnAcrossADisconnectUntilCancelled();
    void fieldThatIsNoByteIsMarkedAndSendsNothing_data();
    void fieldThatIsNoByteIsMarkedAndSendsNothing();
    void logShowsEverySentFrameAndClears();
    void clearDiscardsUnreadSerialInput();
    void deviceNumberOnTheNetworkDisconnectsAndRewritesTheHost();
    void deviceNumberRewritesOnlyHostTextsItCanRead_data();
    void deviceNumberRewritesOnlyHostTextsItCanRead();
    void deviceNumberOnTheSerialLineChangesOnlyTheNextFrames();
    void typedDeviceNumberIsUsedAsTypedWithoutRewritingTheHost();

private:
    void commandTable();
};

void CommandsTest::commandTable() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QByteArray>("frame");

    auto row = [](const char *tag, const char *control, const char *action, Fields fields,
                  const char *frame) {
        QTest::newRow(tag) << QString::fromUtf8(control) << QString::fromUtf8(action) << fields
                           << Hex(frame);
    };
    Fields f;
    row("left press", "左", "press", f, "FF 01 00 04 3F 00 44");
    row("left release", "左", "release", f, "FF 01 00 00 00 00 01");
    row("up-left, right mouse button", "左上", "right-press", f, "FF 01 00 0C 3F 3F 8B");
    row("up-right", "右上", "press", f, "FF 01 00 0A 3F 3F 89");
    row("right", "右", "press", f, "FF 01 00 02 3F 00 42");
    row("up, slowest speed", "上", "press", {"01", "63", "00"}, "FF 01 00 08 00 00 09");
    row("down-right at 255", "右下", "press", {"255", "64", "64"}, "FF FF 00 12 40 40 91");
    row("down ignores pan speed", "下", "press", {"05", "20", "64"}, "FF 05 00 10 00 40 55");
    row("down-left", "左下", "press", f, "FF 01 00 14 3F 3F 93");
    row("set preset 01", "设置", "click", f, "FF 01 00 03 00 01 05");
    row("set typed preset 0", "设置", "click", {"01", "63", "63", "0"}, "FF 01 00 03 00 00 04");
    row("call preset 99", "调用", "click", {"01", "63", "63", "99"}, "FF 01 00 07 00 63 6B");
    row("delete preset 255", "删除", "click", {"01", "63", "63", "255"}, "FF 01 00 05 00 FF 05");
    row("call track 03", "调用巡迹", "click", {"01", "63", "63", "01", "03"},
        "FF 01 00 4F 01 03 54");
    row("call typed track 200", "调用巡迹", "click", {"01", "63", "63", "01", "200"},
        "FF 01 00 4F 01 C8 19");
    row("stop track", "停止巡迹", "click", f, "FF 01 00 00 00 00 01");
    row("lamp on", "开", "click", f, "FF 01 00 09 00 02 0C");
    row("lamp off", "关", "click", f, "FF 01 00 0B 00 02 0E");
    row("typed address 064", "关", "click", {"064"}, "FF 40 00 0B 00 02 4D");
}

void CommandsTest::commandPutsItsFrameOnTheNetwork() {
    QFETCH(QString, control);
    QFETCH(QString, action);
    QFETCH(Fields, fields);
    QFETCH(QByteArray, frame);

    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(peer.listening());
    QVERIFY(connectNetwork(app, peer, Host));
    typeFields(app, fields);
    operate(app, control, action);
    QCOMPARE(peer.read(7).toHex(' '), frame.toHex(' '));
    QCOMPARE(peer.readFor(30), QByteArray());
    QCOMPARE(app.window->commLog().text(),
             QStringLiteral("\r\n-->发送：%1\r\n")
                 .arg(QString::fromLatin1(frame.toHex(' ').toUpper() + ' ')));
}

void CommandsTest::commandPutsItsFrameOnTheSerialLine() {
    QFETCH(QString, control);
    QFETCH(QString, action);
    QFETCH(Fields, fields);
    QFETCH(QByteArray, frame);

    AppFixture app;
    PtyPair pty;
    QVERIFY(pty.ok());
    QVERIFY(connectSerial(app, pty));
    typeFields(app, fields);
    operate(app, control, action);
    QCOMPARE(readPty(app, pty, 7).toHex(' '), frame.toHex(' '));
}

void CommandsTest::framesSentBackToBackLeaveWholeAndInOrder() {
    AppFixture app;
    PtyPair pty;
    QVERIFY(connectSerial(app, pty));
    typeFields(app, {});
    // Three frames within one handler's time, as the schedule sends them.
    app.child<QPushButton>(QStringLiteral("开"))->click();
    app.child<QPushButton>(QStringLiteral("关"))->click();
    app.child<QPushButton>(QStringLiteral("停止巡迹"))->click();
    QCOMPARE(readPty(app, pty, 21).toHex(' '),
             Hex("FF 01 00 09 00 02 0C FF 01 00 0B 00 02 0E FF 01 00 00 00 00 01").toHex(' '));
}

void CommandsTest::nothingIsSentOrLoggedWithoutALink() {
    AppFixture app;
    TcpPeer peer(Host);
    typeFields(app, {});
    const Frame before = app.window->commandFrame();
    for (const char *name : {"设置", "调用", "删除", "调用巡迹", "停止巡迹", "开", "关"})
        app.child<QPushButton>(QString::fromUtf8(name))->click();
    auto *left = app.child<QPushButton>(QStringLiteral("左"));
    QTest::mousePress(left, Qt::LeftButton);
    QTest::mouseRelease(left, Qt::LeftButton);
    QCOMPARE(app.window->commLog().text(), QString());
    QCOMPARE(app.window->commandFrame()[6], before[6]);
    QVERIFY(app.messages.texts.isEmpty());
    QVERIFY(!peer.waitForClient(50));
}

void CommandsTest::holdingSendsOneMoveAndReleasingOutsideStillStops() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    typeFields(app, {});
    auto *up = app.child<QPushButton>(QStringLiteral("上"));
    QTest::mousePress(up, Qt::LeftButton);
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 01 00 08 00 3F 48").toHex(' '));
    QCOMPARE(peer.readFor(300), QByteArray()); // held: nothing more
    // Let go with the pointer well outside the button.
    QTest::mouseRelease(up, Qt::LeftButton, {}, QPoint(-40, 200));
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 01 00 00 00 00 01").toHex(' '));
    QCOMPARE(peer.readFor(50), QByteArray());
}

void CommandsTest::keyboardOnADirectionButtonSendsNothing() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    auto *right = app.child<QPushButton>(QStringLiteral("右"));
    right->setFocus();
    QTest::keyClick(right, Qt::Key_Space);
    QTest::keyClick(right, Qt::Key_Return);
    QCOMPARE(peer.readFor(50), QByteArray());
    QCOMPARE(app.window->commLog().text(), QString());
}

void CommandsTest::cruiseToggleLocksThePadAndSendsStartThenStop() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    typeFields(app, {});
    auto *cruise = app.child<QPushButton>(QStringLiteral("中"));
    const QStringList pad = {"左上", "上", "右上", "右", "右下", "下", "左下", "左"};

    cruise->click();
    QCOMPARE(cruise->text(), QStringLiteral("取消  巡航"));
    QVERIFY(app.window->autoCruiseActive());
    for (const QString &name : pad)
        QVERIFY2(!app.child<QPushButton>(name)->isEnabled(), qPrintable(name));
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 01 00 07 00 63 6B").toHex(' '));

    cruise->click();
    QCOMPARE(cruise->text(), QStringLiteral("自动  巡航"));
    QVERIFY(!app.window->autoCruiseActive());
    for (const QString &name : pad)
        QVERIFY2(app.child<QPushButton>(name)->isEnabled(), qPrintable(name));
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 01 00 00 00 00 01").toHex(' '));
}

void CommandsTest::cruiseWithoutALinkOnlyShowsTheMessage() {
    AppFixture app;
    auto *cruise = app.child<QPushButton>(QStringLiteral("中"));
    cruise->click();
    QCOMPARE(app.messages.texts, QStringList{QStringLiteral("请先连接设备再操作!")});
    QCOMPARE(cruise->text(), QStringLiteral("自动  巡航"));
    QVERIFY(!app.window->autoCruiseActive());
    QVERIFY(app.child<QPushButton>(QStringLiteral("上"))->isEnabled());
    QCOMPARE(app.window->commLog().text(), QString());
}

void CommandsTest::cruiseStaysOnAcrossADisconnectUntilCancelled() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    typeFields(app, {});
    auto *cruise = app.child<QPushButton>(QStringLiteral("中"));
    cruise->click();
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 01 00 07 00 63 6B").toHex(' '));

    pressConnect(app); // disconnect
    QCOMPARE(caption(app), QStringLiteral("连   接"));
    app.messages.texts.clear();
    cruise->click();
    QCOMPARE(app.messages.texts, QStringList{QStringLiteral("请先连接设备再操作!")});
    QCOMPARE(cruise->text(), QStringLiteral("取消  巡航"));
    QVERIFY(!app.child<QPushButton>(QStringLiteral("左"))->isEnabled());

    TcpPeer again(QStringLiteral("127.0.2.2"));
    QVERIFY(connectNetwork(app, again, QStringLiteral("127.0.2.2")));
    cruise->click();
    QCOMPARE(again.read(7).toHex(' '), Hex("FF 01 00 00 00 00 01").toHex(' '));
    QVERIFY(app.child<QPushButton>(QStringLiteral("左"))->isEnabled());
}

void CommandsTest::fieldThatIsNoByteIsMarkedAndSendsNothing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    const QStringList bad = {"", " ", "abc", "256", "-1", "1.5", " 5", QString(300, '9')};
    for (const QString &text : bad) {
        QTest::addRow("address '%s'", qPrintable(text.left(8))) << "探照灯"
                                                                << "开" << text;
        QTest::addRow("preset '%s'", qPrintable(text.left(8))) << "预置位"
                                                               << "调用" << text;
    }
    QTest::newRow("pan speed of a pan move") << "水平速度"
                                             << "左"
                                             << "abc";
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
    typeFields(app, {});
    auto *box = app.child<QComboBox>(field);
    box->setEditText(text);
    operate(app, control,
            control == QStringLiteral("左") ? QStringLiteral("press") : QStringLiteral("click"));
    QCOMPARE(peer.readFor(30), QByteArray());
    QCOMPARE(app.window->commLog().text(), QString());
    QVERIFY(isMarked(box));
    QVERIFY(app.messages.texts.isEmpty()); // no box: it would swallow a release

    box->setEditText(QStringLiteral("07"));
    QVERIFY(!isMarked(box));
    operate(app, control,
            control == QStringLiteral("左") ? QStringLiteral("press") : QStringLiteral("click"));
    QCOMPARE(peer.read(7).size(), 7);
}

void CommandsTest::logShowsEverySentFrameAndClears() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    typeFields(app, {});
    auto *lampOn = app.child<QPushButton>(QStringLiteral("开"));
    auto *display = app.child<QPlainTextEdit>(QStringLiteral("TxtDisplay"));
    lampOn->click();
    lampOn->click();
    const QString entry = QStringLiteral("\r\n-->发送：FF 01 00 09 00 02 0C \r\n");
    QCOMPARE(app.window->commLog().text(), entry + entry);
    QCOMPARE(display->toPlainText(), QString(entry + entry).replace("\r\n", "\n"));

    for (int i = 2; i < 16; ++i)
        lampOn->click();
    QCOMPARE(app.window->commLog().text().size(), 16 * 31);
    lampOn->click(); // the 17th reaches 527 characters: all gone
    QCOMPARE(app.window->commLog().text(), QString());
    lampOn->click();
    QCOMPARE(app.window->commLog().text(), entry);

    app.child<QPushButton>(QStringLiteral("CmdClearReceive"))->click();
    QCOMPARE(app.window->commLog().text(), QString());
    QCOMPARE(display->toPlainText(), QString());
}

void CommandsTest::clearDiscardsUnreadSerialInput() {
    AppFixture app;
    PtyPair pty;
    QVERIFY(connectSerial(app, pty));
    QVERIFY(pty.writeMaster(Hex("FF 01 00 07 00 01 09")));
    QVERIFY(app.window->serialLink().port()->waitForReadyRead(2000));
    app.child<QPushButton>(QStringLiteral("CmdClearReceive"))->click();
    // The gathering runs its course and finds nothing.
    QTRY_VERIFY(!app.timer("Rtimer")->isActive());
    QCOMPARE(app.window->receiveTickCount(), 0);
    QCOMPARE(app.window->commLog().text(), QString());
}

void CommandsTest::deviceNumberOnTheNetworkDisconnectsAndRewritesTheHost() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    auto *numbers = app.child<QComboBox>(QStringLiteral("探照灯"));
    numbers->setCurrentIndex(5);
    emit numbers->activated(5);

    auto *host = app.child<QLineEdit>(QStringLiteral("设备IP"));
    QCOMPARE(host->text(), QStringLiteral("127.0.2.5"));
    QVERIFY(host->isEnabled());
    QCOMPARE(caption(app), QStringLiteral("连   接"));
    QCOMPARE(app.child<QLineEdit>(QStringLiteral("TxtStatus"))->text(),
             QStringLiteral("设备已断开连接"));
    QVERIFY(app.child<QCheckBox>(QStringLiteral("串口"))->isEnabled());
    QVERIFY(app.child<QComboBox>(QStringLiteral("ComboComm"))->isEnabled());
    QVERIFY(!app.window->linkController().linkActive());
    QCOMPARE(app.messages.texts, QStringList{LinkController::ConnectedMessage});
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
    app.child<QCheckBox>(QStringLiteral("网络"))->click();
    auto *box = app.child<QLineEdit>(QStringLiteral("设备IP"));
    box->setText(host);
    auto *numbers = app.child<QComboBox>(QStringLiteral("探照灯"));
    numbers->setCurrentIndex(number);
    emit numbers->activated(number);
    QCOMPARE(box->text(), rewritten);
    QCOMPARE(app.child<QLineEdit>(QStringLiteral("TxtStatus"))->text(),
             QStringLiteral("设备已断开连接"));
    QVERIFY(app.messages.texts.isEmpty());
}

void CommandsTest::deviceNumberOnTheSerialLineChangesOnlyTheNextFrames() {
    AppFixture app;
    PtyPair pty;
    QVERIFY(connectSerial(app, pty));
    auto *numbers = app.child<QComboBox>(QStringLiteral("探照灯"));
    const QString status = app.child<QLineEdit>(QStringLiteral("TxtStatus"))->text();
    numbers->setCurrentIndex(7);
    emit numbers->activated(7);
    QCOMPARE(app.child<QLineEdit>(QStringLiteral("TxtStatus"))->text(), status);
    QCOMPARE(caption(app), DisconnectCaption);
    QCOMPARE(readPty(app, pty, 1, 50), QByteArray());
    app.child<QPushButton>(QStringLiteral("开"))->click();
    QCOMPARE(readPty(app, pty, 7).toHex(' '), Hex("FF 07 00 09 00 02 12").toHex(' '));
}

void CommandsTest::typedDeviceNumberIsUsedAsTypedWithoutRewritingTheHost() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(connectNetwork(app, peer, Host));
    app.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.window.get()));
    auto *numbers = app.child<QComboBox>(QStringLiteral("探照灯"));
    numbers->setFocus();
    numbers->lineEdit()->clear();
    QTest::keyClicks(numbers->lineEdit(), QStringLiteral("7")); // entries 70 .. 79 start with it
    QTest::keyClick(numbers->lineEdit(), Qt::Key_Tab);
    QCOMPARE(numbers->currentText(), QStringLiteral("7"));
    QCOMPARE(numbers->count(), 256);
    app.child<QPushButton>(QStringLiteral("开"))->click();
    QCOMPARE(peer.read(7).toHex(' '), Hex("FF 07 00 09 00 02 12").toHex(' '));
    QCOMPARE(app.child<QLineEdit>(QStringLiteral("设备IP"))->text(), Host);
    QCOMPARE(caption(app), DisconnectCaption);
}

QTEST_MAIN(CommandsTest)
#include "tst_commands.moc"
