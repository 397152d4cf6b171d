// The main window without a mouse: Return and Enter press the focused
// button, Tab follows the rows, Escape closes the About window, and the
// direction keys drive the head through the pad while a field that takes
// typing keeps its keys.

#include "appfixture.h"
#include "linkhelpers.h"
#include "operatorinput.h"
#include "operatortexts.h"
#include "padframes.h"

#include "app/aboutwindow.h"
#include "schedule/schedulelist.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace tarvelo;
using namespace tarvelo::testing;
using namespace tarvelo::testing::StartUpFrames;

namespace {

const QString Host = QStringLiteral("127.0.80.1");

// Qt gives a digit the same key code on the main row and on the keypad; only this modifier tells
// them apart. Typed as the flag set, not the single flag, so that it matches the modifiers column
// when streamed into a data row.
const Qt::KeyboardModifiers Keypad = Qt::KeypadModifier;

// A key held down, and let go, on whatever has the focus.
void holdKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    // The cast picks the QWidget overload, as a bare nullptr would fit the QWindow one too. With
    // no widget named, QTest finds the target at the time of the call.
    QTest::keyPress(static_cast<QWidget *>(nullptr), key, modifiers);
}

void letGoKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    // The target is looked up anew, so a release can reach another window than the press did, as
    // it would with a real keyboard.
    QTest::keyRelease(static_cast<QWidget *>(nullptr), key, modifiers);
}

// The keyboard repeating a held key, as X11 delivers it: a release and a
// press, both marked as repeats.
void repeatKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, int times = 3) {
    for (int i = 0; i < times; ++i) {
        // The release comes first, as if the key had come up. Code that took it for a real one
        // would send a stop in the middle of a hold, which the tests would read at the peer.
        for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
            // The last argument marks the event as an auto-repeat. QTest::keyPress and keyRelease
            // offer no such argument, so the event is built by hand.
            QKeyEvent repeat(type, key, modifiers, QString(), true);
            // Looked up for each event, since handling the one before may have moved the focus.
            // With no focus widget the active window gets the event.
            QWidget *focus = QApplication::focusWidget();
            QApplication::sendEvent(focus ? focus : QApplication::activeWindow(), &repeat);
        }
        // Lets the event loop run between repeats, so that timers and the socket can act on them:
        // three repeats take about 90 ms.
        QTest::qWait(30);
    }
}

// Tab until the control has the focus; false if it never gets it.
[[nodiscard]] bool tabTo(QWidget *control) {
    // The limit of 60 presses ends the search when the control is not in the tab chain. A control
    // that already has the focus costs no press.
    for (int i = 0; i < 60 && QApplication::focusWidget() != control; ++i) {
        if (!pressKey(Qt::Key_Tab))
            return false;
    }
    return QApplication::focusWidget() == control;
}

// Up on the network, the focus on a button (Tab out of the host field),
// where the direction keys drive.
[[nodiscard]] bool readyToDrive(AppFixture &app, TcpPeer &peer) {
    return connectNetwork(app, peer, Host) &&
           tabTo(app.child<QPushButton>(QStringLiteral("连接And断开连接")));
}

// Takes the name as plain UTF-8 characters, so that a loop over names can pass the same pointer to
// QVERIFY2 as its message.
QPushButton *padButton(AppFixture &app, const char *name) {
    return app.child<QPushButton>(QString::fromUtf8(name));
}

} // namespace

// Each test builds its own window, and its own peer where frames matter, so no held key or link
// carries over to the next. A slot with a _data partner runs once for each row of it.
class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void returnOrEnterPressesTheFocusedButton_data();
    void returnOrEnterPressesTheFocusedButton();
    void returnInAFieldPressesNoButton();
    void tabFollowsTheRowsAsTheyStand();
    void escapeClosesTheAboutWindow();

    void heldKeyDrivesAndLettingGoSendsOneStop_data();
    void heldKeyDrivesAndLettingGoSendsOneStop();
    void keysHeldTogetherChangeTheDirectionWithoutAStop_data();
    void keysHeldTogetherChangeTheDirectionWithoutAStop();
    void fieldThatTakesTypingKeepsTheKeys_data();
    void fieldThatTakesTypingKeepsTheKeys();
    void windowLosingTheKeyboardStopsTheHead_data();
    void windowLosingTheKeyboardStopsTheHead();
    void keysMoveNothingWhileCruiseRuns();
    void theLatestOfMouseAndKeysDrivesAndTheOtherTakesOver_data();
    void theLatestOfMouseAndKeysDrivesAndTheOtherTakesOver();
    void heldKeyIsStoppedBeforeTheLinkGoesDown();
    void heldKeyIsStoppedBeforeTheProgramEnds();
    void keyHeldAcrossCruiseStartsNothingAfterIt_data();
    void keyHeldAcrossCruiseStartsNothingAfterIt();
};

void KeyboardTest::returnOrEnterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    // The key travels as an int and is cast back with Qt::Key(key). QFETCH must name the same type
    // as the column, or the test aborts.
    QTest::addColumn<int>("key");
    const char *const buttons[] = {"搜索",
                                   "连接And断开连接",
                                   "CmdClearReceive",
                                   "定时配置说明",
                                   "确认发送角度",
                                   "查询位置",
                                   "调用",
                                   "设置",
                                   "删除",
                                   "调用巡迹",
                                   "停止巡迹",
                                   "开",
                                   "关",
                                   "中",
                                   "CmdAbout",
                                   "CmdExit"};
    // One row for each button with Return. The two rows after the loop add keypad Enter, which is
    // a key code of its own in Qt.
    for (const char *name : buttons)
        QTest::newRow(name) << QString::fromUtf8(name) << int(Qt::Key_Return);
    QTest::newRow("开, keypad Enter") << QStringLiteral("开") << int(Qt::Key_Enter);
    QTest::newRow("中, keypad Enter") << QStringLiteral("中") << int(Qt::Key_Enter);
}

// Counts the clicked signal of the button, not what the click leads to, so it needs no link and
// can press CmdExit like the others.
void KeyboardTest::returnOrEnterPressesTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    AppFixture app;
    QVERIFY(app.showActive());
    auto *target = app.child<QPushButton>(button);
    // Listens before Tab starts walking, so a click set off merely by reaching the button would
    // raise the count above 1 and fail.
    QSignalSpy clicks(target, &QPushButton::clicked);
    QVERIFY(tabTo(target));
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Keypad : Qt::NoModifier;
    QVERIFY(pressKey(Qt::Key(key), modifiers));
    QCOMPARE(clicks.count(), 1);
}

void KeyboardTest::returnInAFieldPressesNoButton() {
    AppFixture app;
    QVERIFY(app.showActive());
    // Watches all the buttons in the window, so a default button that answered Return from inside
    // a field would be caught, whichever it is.
    QList<QSignalSpy *> spies;
    for (QPushButton *button : app.window->findChildren<QPushButton *>())
        spies << new QSignalSpy(button, &QPushButton::clicked);
    QVERIFY(clickInto(app.child<QLineEdit>(QStringLiteral("水平角度"))));
    QVERIFY(pressKey(Qt::Key_Return));
    QVERIFY(clickInto(app.child<QComboBox>(QStringLiteral("预置位"))));
    QVERIFY(pressKey(Qt::Key_Enter, Keypad));
    for (QSignalSpy *spy : spies)
        QCOMPARE(spy->count(), 0);
    qDeleteAll(spies);
}

void KeyboardTest::tabFollowsTheRowsAsTheyStand() {
    AppFixture app;
    QVERIFY(app.showActive());
    // A fixed starting point. This field is not in the expected list, which begins with the
    // control one Tab further on.
    QVERIFY(clickInto(app.child<QLineEdit>(QStringLiteral("水平角度"))));
    QStringList forwards;
    for (int i = 0; i < 14; ++i) {
        QVERIFY(pressKey(Qt::Key_Tab));
        forwards << QApplication::focusWidget()->objectName();
    }
    // The 14 names that 14 presses must give, in order. A control added between two of these, or
    // moved, changes this list and the loop count with it.
    const QStringList rows = {"垂直角度", "确认发送角度", "查询位置", "预置位",   "调用",
                              "设置",     "删除",         "巡迹",     "调用巡迹", "停止巡迹",
                              "开",       "关",           "中",       "CmdAbout"};
    QCOMPARE(forwards, rows);

    // Walks back from CmdAbout, where the forward loop ended. Each name is noted before the key is
    // pressed and put in front, so the list comes out in forward order. 13 steps give CmdAbout
    // down to 确认发送角度, which is the forward list without its first entry.
    QStringList backwards;
    for (int i = 0; i < 13; ++i) {
        backwards.prepend(QApplication::focusWidget()->objectName());
        QVERIFY(pressKey(Qt::Key_Backtab));
    }
    QCOMPARE(backwards, rows.mid(1));
}

void KeyboardTest::escapeClosesTheAboutWindow() {
    AppFixture app;
    QVERIFY(app.showActive());
    QVERIFY(tabTo(app.child<QPushButton>(QStringLiteral("CmdAbout"))));
    QVERIFY(pressKey(Qt::Key_Return));
    // A QPointer turns null when its object is deleted, so the wait below proves that the window
    // was destroyed and not just hidden.
    QPointer<AboutWindow> about = app.window->aboutWindow();
    QVERIFY(about);
    // Escape goes to whichever window is active; sent too early, it would reach the main window
    // instead.
    QVERIFY(QTest::qWaitForWindowActive(about));
    QVERIFY(pressKey(Qt::Key_Escape));
    QTRY_VERIFY(!about); // closed and unloaded, as by Confirm
    // Only the About window went away; the program was not asked to end.
    QCOMPARE(app.ended, 0);
}

void KeyboardTest::heldKeyDrivesAndLettingGoSendsOneStop_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QByteArray>("move");
    QTest::addColumn<QString>("button");
    // Turns the plain key and name into the column types, so that each row below reads as key,
    // modifiers, expected frame and the pad button that must look pressed.
    const auto row = [](const char *name, Qt::Key key, Qt::KeyboardModifiers modifiers,
                        const QByteArray &move, const char *button) {
        QTest::newRow(name) << int(key) << modifiers << move << QString::fromUtf8(button);
    };
    const Qt::KeyboardModifiers none;
    row("arrow up", Qt::Key_Up, none, Up, "上");
    row("arrow down", Qt::Key_Down, none, Down, "下");
    row("arrow left", Qt::Key_Left, none, Left, "左");
    row("arrow right", Qt::Key_Right, none, Right, "右");
    row("shift and arrow", Qt::Key_Right, Qt::ShiftModifier, Right, "右");
    row("keypad 8", Qt::Key_8, Keypad, Up, "上");
    row("keypad 2", Qt::Key_2, Keypad, Down, "下");
    row("keypad 4", Qt::Key_4, Keypad, Left, "左");
    row("keypad 6", Qt::Key_6, Keypad, Right, "右");
    row("keypad 7", Qt::Key_7, Keypad, UpLeft, "左上");
    row("keypad 9", Qt::Key_9, Keypad, UpRight, "右上");
    row("keypad 1", Qt::Key_1, Keypad, DownLeft, "左下");
    row("keypad 3", Qt::Key_3, Keypad, DownRight, "右下");
    // With NumLock off the keypad sends navigation keys instead of digits, still with the keypad
    // modifier. Keypad 7 then arrives as Home and must still mean up and left.
    row("keypad up, NumLock off", Qt::Key_Up, Keypad, Up, "上");
    row("keypad home, NumLock off", Qt::Key_Home, Keypad, UpLeft, "左上");
    row("keypad page up, NumLock off", Qt::Key_PageUp, Keypad, UpRight, "右上");
    row("keypad end, NumLock off", Qt::Key_End, Keypad, DownLeft, "左下");
    row("keypad page down, NumLock off", Qt::Key_PageDown, Keypad, DownRight, "右下");
}

void KeyboardTest::heldKeyDrivesAndLettingGoSendsOneStop() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QByteArray, move);
    QFETCH(QString, button);
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(readyToDrive(app, peer));
    // Kept to show at the end that an arrow key, which Qt would otherwise use to move between
    // buttons, left the focus where it was.
    QWidget *focusBefore = QApplication::focusWidget();
    auto *pad = app.child<QPushButton>(button);

    holdKey(Qt::Key(key), modifiers);
    // One frame is 7 bytes. Both sides are compared as spaced hex so that a mismatch can be read
    // in the test output.
    QCOMPARE(peer.read(7).toHex(' '), move.toHex(' '));
    QVERIFY(pad->isDown());
    repeatKey(Qt::Key(key), modifiers);
    QCOMPARE(peer.readFor(150), QByteArray()); // held: nothing more
    QVERIFY(pad->isDown());

    letGoKey(Qt::Key(key), modifiers);
    QCOMPARE(peer.read(7).toHex(' '), Stop.toHex(' '));
    QVERIFY(!pad->isDown());
    // Waits a little longer, since a second stop would arrive only after the first has been read.
    QCOMPARE(peer.readFor(100), QByteArray());
    // The keys drove the head, they did not move the focus.
    QCOMPARE(QApplication::focusWidget(), focusBefore);
}

void KeyboardTest::keysHeldTogetherChangeTheDirectionWithoutAStop_data() {
    QTest::addColumn<QString>("steps"); // +key down, -key up
    QTest::addColumn<QByteArray>("frames");
    // Up alone sends Up, Left added makes UpLeft, Up let go leaves Left, and the last key let go
    // sends Stop: four steps, four frames.
    QTest::newRow("two arrows make a diagonal")
        << "+Up +Left -Up -Left" << QByteArray(Up + UpLeft + Left + Stop);
    // Left sends Left. With Right added the two cancel out, so the head stops although both keys
    // are down. Left let go leaves Right driving, and Right let go stops it again.
    QTest::newRow("opposite arrows take each other back")
        << "+Left +Right -Left -Right" << QByteArray(Left + Stop + Right + Stop);
    // Keypad 7 counts as up and left. Right cancels the left part and leaves Up; letting 7 go
    // leaves Right alone, and the last release stops.
    QTest::newRow("a keypad diagonal and an arrow")
        << "+7 +Right -7 -Right" << QByteArray(UpLeft + Up + Right + Stop);
}

void KeyboardTest::keysHeldTogetherChangeTheDirectionWithoutAStop() {
    QFETCH(QString, steps);
    QFETCH(QByteArray, frames);
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(readyToDrive(app, peer));
    // Holds just the keys that the rows name. A new name in a row needs an entry here, as value()
    // quietly returns a default pair for a missing one.
    const QHash<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
        {"Up", {Qt::Key_Up, {}}},
        {"Left", {Qt::Key_Left, {}}},
        {"Right", {Qt::Key_Right, {}}},
        {"7", {Qt::Key_7, Keypad}},
    };
    for (const QString &step : steps.split(u' ')) {
        // The first character is the sign, the rest the name in the table: "+Up" is split into a
        // press and "Up".
        const auto [key, modifiers] = keys.value(step.mid(1));
        if (step.startsWith(u'+'))
            holdKey(key, modifiers);
        else
            letGoKey(key, modifiers);
        QTest::qWait(20);
    }
    // All the frames are compared as one run of bytes, so a stop slipped in between two
    // directions, or a frame sent twice, shifts the rest and fails.
    QCOMPARE(peer.readFor(200).toHex(' '), frames.toHex(' '));
    for (const char *name : {"左上", "上", "右上", "右", "右下", "下", "左下", "左"})
        QVERIFY2(!padButton(app, name)->isDown(), name);
}

void KeyboardTest::fieldThatTakesTypingKeepsTheKeys_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("left in an angle box")
        << "水平角度" << int(Qt::Key_Left) << Qt::KeyboardModifiers();
    QTest::newRow("keypad 8 in an angle box") << "垂直角度" << int(Qt::Key_8) << Keypad;
    QTest::newRow("down in a speed list")
        << "水平速度" << int(Qt::Key_Down) << Qt::KeyboardModifiers();
    QTest::newRow("down in the preset list")
        << "预置位" << int(Qt::Key_Down) << Qt::KeyboardModifiers();
    QTest::newRow("down in the schedule")
        << "定时配置" << int(Qt::Key_Down) << Qt::KeyboardModifiers();
}

void KeyboardTest::fieldThatTakesTypingKeepsTheKeys() {
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(readyToDrive(app, peer));
    auto *widget = app.child<QWidget>(field);
    // The link is up and the keys could drive, so it is only the focus in this field that keeps
    // them from the pad.
    QVERIFY(clickInto(widget));
    // What the field shows before and after the key: its text and caret,
    // its entry, or its current row.
    const auto state = [widget] {
        if (auto *list = qobject_cast<ScheduleList *>(widget))
            return QString::number(list->currentIndex().row());
        QLineEdit *edit = qobject_cast<QLineEdit *>(textPart(widget));
        // The caret is part of the state because Left in a box changes no text: "12|2" would
        // become "12|1".
        return edit->text() + u'|' + QString::number(edit->cursorPosition());
    };
    const QString before = state();

    holdKey(Qt::Key(key), modifiers);
    repeatKey(Qt::Key(key), modifiers, 1);
    letGoKey(Qt::Key(key), modifiers);
    // Silence at the peer is not enough. The field must also have acted on the key, or a key
    // swallowed on the way would pass.
    QVERIFY2(state() != before, qPrintable(state()));
    QCOMPARE(peer.readFor(150), QByteArray());
    QCOMPARE(QApplication::focusWidget(), widget);
}

void KeyboardTest::windowLosingTheKeyboardStopsTheHead_data() {
    QTest::addColumn<bool>("toAbout");
    QTest::newRow("another program's window") << false;
    QTest::newRow("the About window, by Tab and Return") << true;
}

void KeyboardTest::windowLosingTheKeyboardStopsTheHead() {
    QFETCH(bool, toAbout);
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(readyToDrive(app, peer));
    holdKey(Qt::Key_Up);
    QCOMPARE(peer.read(7).toHex(' '), Up.toHex(' '));

    // A second top-level window of this process stands in for another program's, since the main
    // window loses activation either way. Declared outside the branch so that it stays open until
    // the test ends.
    QWidget other;
    if (toAbout) {
        QVERIFY(tabTo(app.child<QPushButton>(QStringLiteral("CmdAbout"))));
        QVERIFY(pressKey(Qt::Key_Return));
        QVERIFY(QTest::qWaitForWindowActive(app.window->aboutWindow()));
    } else {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    QCOMPARE(peer.read(7).toHex(' '), Stop.toHex(' '));
    QVERIFY(!padButton(app, "上")->isDown());
    // The key comes up in the other window: no second stop.
    repeatKey(Qt::Key_Up);
    letGoKey(Qt::Key_Up);
    QCOMPARE(peer.readFor(150), QByteArray());

    // The main window must be active again before the next key, or the press would go to the other
    // one. The fresh Down then drives as usual, so nothing of the broken-off hold is left behind.
    app.window->activateWindow();
    QVERIFY(waitUntilActive(app.window.get()));
    holdKey(Qt::Key_Down);
    letGoKey(Qt::Key_Down);
    QCOMPARE(peer.read(14).toHex(' '), (Down + Stop).toHex(' '));
}

void KeyboardTest::keysMoveNothingWhileCruiseRuns() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(readyToDrive(app, peer));
    // This button works as a switch: the first Return starts the cruise, the second cancels it and
    // sends Stop.
    auto *cruise = app.child<QPushButton>(QStringLiteral("中"));
    QVERIFY(tabTo(cruise));
    QVERIFY(pressKey(Qt::Key_Return));
    QCOMPARE(peer.read(7).toHex(' '), CruiseStart.toHex(' '));

    // A frame sent for Left here would be the next one in the queue, and the read after the cancel
    // would find it in place of Stop.
    holdKey(Qt::Key_Left);
    repeatKey(Qt::Key_Left);
    QVERIFY(!padButton(app, "左")->isDown());
    // Cancelled while the key is still held: the key starts nothing.
    QVERIFY(pressKey(Qt::Key_Return));
    QCOMPARE(peer.read(7).toHex(' '), Stop.toHex(' '));
    repeatKey(Qt::Key_Left);
    letGoKey(Qt::Key_Left);
    QCOMPARE(peer.readFor(150), QByteArray());

    // A new press after the cancel drives again; only the hold that began during the cruise stays
    // without effect.
    holdKey(Qt::Key_Left);
    letGoKey(Qt::Key_Left);
    QCOMPARE(peer.read(14).toHex(' '), (Left + Stop).toHex(' '));
}

void KeyboardTest::theLatestOfMouseAndKeysDrivesAndTheOtherTakesOver_data() {
    QTest::addColumn<bool>("keyFirst");
    QTest::newRow("the mouse pressing ↑ while a key holds ←") << true;
    QTest::newRow("a key pressed while the mouse holds ↑") << false;
}

// Whichever comes second drives, with no stop in between; when it lets go,
// the one still held drives again, and only the last to let go stops the
// head. Only the button of the direction that drives looks pressed.
void KeyboardTest::theLatestOfMouseAndKeysDrivesAndTheOtherTakesOver() {
    QFETCH(bool, keyFirst);
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(readyToDrive(app, peer));
    auto *up = padButton(app, "上");
    auto *left = padButton(app, "左");
    // The next frame is that movement, and only its button looks pressed.
    const auto drives = [&](QPushButton *driving, const QByteArray &move) {
        // Reads exactly one frame, so a stop sent at a change of hands would come up here in place
        // of the expected movement.
        return peer.read(7) == move && driving->isDown() && !(driving == up ? left : up)->isDown();
    };
    if (keyFirst) {
        holdKey(Qt::Key_Left);
        QVERIFY(drives(left, Left));
        // Pressed and not released, so the mouse holds the button while the key is down as well.
        QTest::mousePress(up, Qt::LeftButton);
        QVERIFY(drives(up, Up));
        QTest::mouseRelease(up, Qt::LeftButton);
        QVERIFY(drives(left, Left));
        repeatKey(Qt::Key_Left, {}, 1);
        letGoKey(Qt::Key_Left);
    } else {
        QTest::mousePress(up, Qt::LeftButton);
        QVERIFY(drives(up, Up));
        holdKey(Qt::Key_Left);
        QVERIFY(drives(left, Left));
        repeatKey(Qt::Key_Left, {}, 1);
        letGoKey(Qt::Key_Left);
        QVERIFY(drives(up, Up));
        QTest::mouseRelease(up, Qt::LeftButton);
    }
    // The next frame after the last movement. Had the repeated key sent anything, it would stand
    // here before the Stop.
    QCOMPARE(peer.read(7).toHex(' '), Stop.toHex(' '));
    QCOMPARE(peer.readFor(150), QByteArray());
    QVERIFY(!up->isDown());
    QVERIFY(!left->isDown());
}

void KeyboardTest::heldKeyIsStoppedBeforeTheLinkGoesDown() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(readyToDrive(app, peer));
    holdKey(Qt::Key_Up);
    QCOMPARE(peer.read(7).toHex(' '), Up.toHex(' '));
    repeatKey(Qt::Key_Up, {}, 1);

    // The other hand takes the mouse to 断开连接 while the key is held.
    pressConnect(app);
    // The peer still receives the stop, so it went out before the connection was closed and the
    // head is not left turning without a link.
    QCOMPARE(peer.read(7).toHex(' '), Stop.toHex(' '));
    QCOMPARE(caption(app), ConnectCaption);
    QVERIFY(!padButton(app, "上")->isDown());

    // Up again on another link, the key still held: it moves nothing, and
    // letting it go sends no stop of its own.
    const QString otherHost = QStringLiteral("127.0.80.2");
    TcpPeer other(otherHost);
    QVERIFY(connectNetwork(app, other, otherHost));
    // Connecting leaves the focus in the host field, which would keep the keys for itself. Without
    // moving on, the silence below would prove nothing about the held key.
    QVERIFY(tabTo(app.child<QPushButton>(QStringLiteral("连接And断开连接"))));
    repeatKey(Qt::Key_Up, {}, 1);
    letGoKey(Qt::Key_Up);
    QCOMPARE(other.readFor(150), QByteArray());
    // The new link does drive for a key pressed after it came up.
    holdKey(Qt::Key_Left);
    letGoKey(Qt::Key_Left);
    QCOMPARE(other.read(14).toHex(' '), (Left + Stop).toHex(' '));
}

void KeyboardTest::heldKeyIsStoppedBeforeTheProgramEnds() {
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(readyToDrive(app, peer));
    holdKey(Qt::Key_8, Keypad);
    QCOMPARE(peer.read(7).toHex(' '), Up.toHex(' '));
    click(app, "CmdExit");
    // The end was asked for once, and the stop read next shows that the held movement was not left
    // running.
    QCOMPARE(app.ended, 1);
    QCOMPARE(peer.read(7).toHex(' '), Stop.toHex(' '));
    QCOMPARE(peer.readFor(100), QByteArray());
}

// Both rows start the cruise with the key held. They differ in whether the key comes up before the
// cancel or after it.
void KeyboardTest::keyHeldAcrossCruiseStartsNothingAfterIt_data() {
    QTest::addColumn<bool>("heldUntilCancelled");
    QTest::newRow("let go while cruise runs") << false;
    QTest::newRow("held until cruise is cancelled") << true;
}

void KeyboardTest::keyHeldAcrossCruiseStartsNothingAfterIt() {
    QFETCH(bool, heldUntilCancelled);
    AppFixture app;
    TcpPeer peer(Host);
    QVERIFY(readyToDrive(app, peer));
    QVERIFY(tabTo(app.child<QPushButton>(QStringLiteral("中"))));
    holdKey(Qt::Key_Right);
    QCOMPARE(peer.read(7).toHex(' '), Right.toHex(' '));

    // Cruise takes over from the movement: no stop in between.
    QVERIFY(pressKey(Qt::Key_Return));
    // CruiseStart comes directly after Right; a stop between them would be read here instead.
    QCOMPARE(peer.read(7).toHex(' '), CruiseStart.toHex(' '));
    QVERIFY(!padButton(app, "右")->isDown());
    repeatKey(Qt::Key_Right);
    if (!heldUntilCancelled) {
        letGoKey(Qt::Key_Right); // would cancel the cruise if it stopped the head
        QCOMPARE(peer.readFor(150), QByteArray());
        // The silence shows that no stop was sent, and this shows that the window itself still
        // takes the cruise to be running.
        QVERIFY(app.window->autoCruiseActive());
    }

    // The focus never left the cruise button, so a second Return cancels.
    QVERIFY(pressKey(Qt::Key_Return));
    QCOMPARE(peer.read(7).toHex(' '), Stop.toHex(' '));
    // A key still held does not start the head again by itself.
    repeatKey(Qt::Key_Right);
    letGoKey(Qt::Key_Right);
    QCOMPARE(peer.readFor(150), QByteArray());
    QVERIFY(!padButton(app, "右")->isDown());
}

// Supplies main() with a QApplication, which widgets need. The include after it brings in the
// meta-object code for the Q_OBJECT class declared in this source file.
QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
