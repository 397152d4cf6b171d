// A joystick or gamepad on SDL's virtual driver drives the real window,
// which is connected to a loopback TCP peer: the frames its positions send,
// how often, and what the window's rules (cruise, no link) and the device's
// coming and going do to them.

#include "appfixture.h"
#include "hextext.h"
#include "inputdevices.h"
#include "linkhelpers.h"
#include "operatorinput.h"
#include "operatortexts.h"
#include "padframes.h"
#include "tcppeer.h"
#include "virtualstick.h"

#include "app/joystickdrive.h"
#include "protocol/commlog.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

const QString Host = QStringLiteral("127.0.15.1");
const QByteArray StopBytes = Hex("FF 01 00 00 00 00 01");
const QByteArray FullRightBytes = Hex("FF 01 00 02 3F 00 42");

// The whole state of the device at one moment, in SDL's terms (y down).
struct Step {
    int x = 0;
    int y = 0;
    quint8 pad = 0;     // direction bits on the D-pad or the hat
    quint8 buttons = 0; // bit 0: first button (A), bit 1: second (B)
};

constexpr Step Centre{};
constexpr Step FullRight{32767, 0};
constexpr Step HalfRight{16384, 0};

// The window connected to the peer with device address 01, shown so that
// its joystick poller runs. The machine's input devices as the window sees
// them hold a gamepad, so that it loads SDL; the virtual devices are SDL's
// own.
struct Session {
    explicit Session(const QList<QByteArray> &inputDevices = {InputDeviceEntries::Gamepad})
        : devices(inputDevices) {
        drive().setDevicePlaces(devices.places());
    }

    AppFixture app;
    TcpPeer peer{Host};
    FakeInputDevices devices;

    JoystickDrive &drive() { return *app.window->findChild<JoystickDrive *>(); }
    JoystickPoller &poller() { return drive().poller(); }

    bool connect() {
        if (!connectNetwork(app, peer, Host))
            return false;
        app.child<QComboBox>(QStringLiteral("探照灯"))->setEditText(QStringLiteral("01"));
        return true;
    }

    bool show() {
        app.window->show();
        return QTest::qWaitFor([this] { return poller().started(); });
    }

    // The next reading the poller takes: the drive has acted on it when it
    // comes, since the drive's connection was made first.
    std::optional<StickInput> nextReading() {
        std::optional<StickInput> seen;
        const auto connection =
            QObject::connect(&poller(), &JoystickPoller::reading, [&seen](const StickInput &input) {
                if (!seen)
                    seen = input;
            });
        [[maybe_unused]] const bool came =
            QTest::qWaitFor([&seen] { return seen.has_value(); }, 5000);
        QObject::disconnect(connection);
        return seen;
    }

    // Until the poller reads the device of that name.
    bool reads(const char *name) {
        return QTest::qWaitFor([&] { return poller().deviceName() == QLatin1String(name); }) &&
               nextReading().has_value();
    }

    // Sets the device and waits until the poller has read it so.
    bool apply(VirtualStick &stick, const Step &step) {
        stick.setStick(step.x, step.y);
        stick.setPad(step.pad);
        stick.setButton(0, step.buttons & 1);
        stick.setButton(1, step.buttons & 2);
        return nextReading() == StickInput{step.x, -step.y, step.pad};
    }

    int sentEntries() const { return int(app.window->commLog().text().count(CommLog::SentLabel)); }
};

} // namespace

Q_DECLARE_METATYPE(Step)

class JoystickTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void sdlStartsOnlyOnceTheWindowIsShown();
    void sdlWaitsForAnInputDeviceThatMayBeAJoystick();
    void deviceStateSendsItsFrames_data();
    void deviceStateSendsItsFrames();
    void sweepSendsAtMostOneFramePer50msAndEndsWithOneStop();
    void changeHeldBackByTheGapGoesOutWithoutFurtherNews();
    void speedFieldChangedUnderAStillStickTakesEffectAtOnce();
    void cruiseHoldsTheStickAndAfterItTheCentreComesFirst();
    void speedFieldThatIsNoByteWhileMovingStopsTheHead();
    void deviceNumberChangedWhileMovingStopsTheHeadItMoved_data();
    void deviceNumberChangedWhileMovingStopsTheHeadItMoved();
    void nothingIsSentOrLoggedWithoutALink();
    void unpluggingWhileMovingStopsOnceAndANewDeviceDrives();
    void disconnectingWhileTheStickHoldsTheHeadMovingStopsItFirst();
    void clickOnThePadWhileTheStickHoldsHandsTheHeadBackToTheStick();
    void deviceThatComesOffCentreWaitsForTheCentre();
    void firstDeviceDrivesAndTheNextTakesOverWhenItGoes();
};

void JoystickTest::initTestCase() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    QVERIFY2(SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0, SDL_GetError());
    const int present = SDL_NumJoysticks();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    // The first device drives: a real one would take the virtual ones' place.
    if (present > 0)
        QSKIP("a joystick is plugged into this machine");
}

void JoystickTest::sdlStartsOnlyOnceTheWindowIsShown() {
    Session session;
    QCoreApplication::processEvents();
    QVERIFY(!session.poller().started());
    QVERIFY(session.show());
}

void JoystickTest::sdlWaitsForAnInputDeviceThatMayBeAJoystick() {
    using namespace InputDeviceEntries;
    Session session({Keyboard, Mouse});
    session.app.window->show();
    QVERIFY(QTest::qWaitFor([&session] { return session.drive().waitsForDevice(); }));
    QVERIFY(!session.poller().started());

    // A gamepad is plugged in.
    QVERIFY(session.devices.plugIn({Keyboard, Mouse, Gamepad}, QStringLiteral("event20")));
    QVERIFY(QTest::qWaitFor([&session] { return session.poller().started(); }));
    QVERIFY(!session.drive().waitsForDevice());
    VirtualStick stick(VirtualStick::Gamepad);
    QVERIFY(session.reads("tarvelo test gamepad"));
}

void JoystickTest::deviceStateSendsItsFrames_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("panField");
    QTest::addColumn<QString>("tiltField");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QByteArray>("frames");

    const int gamepad = VirtualStick::Gamepad;
    const int joystick = VirtualStick::Joystick;
    auto row = [](const char *tag, int kind, QList<Step> steps, const char *frames,
                  const char *pan = "63", const char *tilt = "63") {
        QTest::newRow(tag) << kind << QString::fromLatin1(pan) << QString::fromLatin1(tilt) << steps
                           << Hex(frames);
    };
    row("centre", gamepad, {Centre}, "");
    row("dead-zone edge", gamepad, {{4915, 4915}, {-4915, -4915}}, "");
    row("just past the edge: slowest", gamepad, {{4916, 0}}, "FF 01 00 02 00 00 03");
    row("half right", gamepad, {HalfRight}, "FF 01 00 02 1A 00 1D");
    row("full right", gamepad, {FullRight}, "FF 01 00 02 3F 00 42");
    row("full up-left", gamepad, {{-32768, -32768}}, "FF 01 00 0C 3F 3F 8B");
    row("full down", gamepad, {{0, 32767}}, "FF 01 00 10 00 3F 50");
    row("half up-right under fields 40 and 20", gamepad, {{16384, -16384}}, "FF 01 00 0A 10 08 23",
        "40", "20");
    row("back to the centre: one stop", gamepad, {FullRight, Centre, Centre},
        "FF 01 00 02 3F 00 42 FF 01 00 00 00 00 01");
    row("a tremble within one speed step", gamepad, {FullRight, {32700, 0}},
        "FF 01 00 02 3F 00 42");
    row("speed field that is no byte: no move, still the stop", gamepad, {FullRight, Centre},
        "FF 01 00 00 00 00 01", "6x");
    row("D-pad up-right, then let go", gamepad, {{0, 0, DirUp | DirRight}, Centre},
        "FF 01 00 0A 3F 3F 89 FF 01 00 00 00 00 01");
    row("lamp on, then off", gamepad, {{0, 0, 0, 1}, Centre, {0, 0, 0, 2}},
        "FF 01 00 09 00 02 0C FF 01 00 0B 00 02 0E");
    row("joystick: full left", joystick, {{-32768, 0}}, "FF 01 00 04 3F 00 44");
    row("joystick: hat down-left, then let go", joystick, {{0, 0, DirDown | DirLeft}, Centre},
        "FF 01 00 14 3F 3F 93 FF 01 00 00 00 00 01");
    row("joystick: lamp buttons", joystick, {{0, 0, 0, 2}, Centre, {0, 0, 0, 1}},
        "FF 01 00 0B 00 02 0E FF 01 00 09 00 02 0C");
}

void JoystickTest::deviceStateSendsItsFrames() {
    QFETCH(int, kind);
    QFETCH(QString, panField);
    QFETCH(QString, tiltField);
    QFETCH(QList<Step>, steps);
    QFETCH(QByteArray, frames);

    Session session;
    QVERIFY(session.connect());
    session.app.child<QComboBox>(QStringLiteral("水平速度"))->setEditText(panField);
    session.app.child<QComboBox>(QStringLiteral("垂直速度"))->setEditText(tiltField);
    QVERIFY(session.show());
    VirtualStick stick{VirtualStick::Kind(kind)};
    QVERIFY(stick.ok());
    QVERIFY(session.reads(kind == VirtualStick::Gamepad ? "tarvelo test gamepad"
                                                        : "tarvelo test joystick"));
    for (const Step &step : steps)
        QVERIFY(session.apply(stick, step));

    QCOMPARE(session.peer.read(frames.size()).toHex(' '), frames.toHex(' '));
    QCOMPARE(session.peer.readFor(150), QByteArray());
    QCOMPARE(session.sentEntries(), int(frames.size() / 7));
}

void JoystickTest::sweepSendsAtMostOneFramePer50msAndEndsWithOneStop() {
    Session session;
    QVERIFY(session.connect());
    QVERIFY(session.show());
    VirtualStick stick(VirtualStick::Gamepad);
    QVERIFY(session.reads("tarvelo test gamepad"));

    // Out to full right, held there for more than the gap, and back; one
    // poll per position.
    constexpr int Positions = 40;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i <= Positions; ++i)
        QVERIFY(session.apply(stick, {i * 32767 / Positions, 0}));
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < 100)
        QVERIFY(session.apply(stick, FullRight));
    for (int i = Positions; i >= 0; --i)
        QVERIFY(session.apply(stick, {i * 32767 / Positions, 0}));

    QByteArray bytes;
    while (!bytes.endsWith(StopBytes)) {
        const QByteArray frame = session.peer.read(7);
        QCOMPARE(frame.size(), 7);
        bytes += frame;
    }
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(session.peer.readFor(150), QByteArray());

    const QList<QByteArray> frames = Frames(bytes);
    // The first at once, then at most one per 50 ms of the sweep's time.
    QVERIFY2(frames.size() <= 1 + elapsed / 50 + 1,
             qPrintable(QStringLiteral("%1 frames in %2 ms").arg(frames.size()).arg(elapsed)));
    QVERIFY(frames.size() >= 3);
    QCOMPARE(frames.count(StopBytes), 1);
    QVERIFY(frames.contains(FullRightBytes));
    for (const QByteArray &frame : frames.first(frames.size() - 1))
        QCOMPARE(quint8(frame[3]), quint8(DirRight));
}

void JoystickTest::changeHeldBackByTheGapGoesOutWithoutFurtherNews() {
    // A device read on its news tells nothing more while it is held still:
    // the readings are given here as such a device gives them, three and
    // then silence.
    Session session;
    QVERIFY(session.connect());
    JoystickPoller &poller = session.poller();
    emit poller.reading(StickInput{});
    emit poller.reading(StickInput{FullRight.x, 0});
    emit poller.reading(StickInput{HalfRight.x, 0});
    QCOMPARE(session.peer.read(14).toHex(' '),
             (FullRightBytes + Hex("FF 01 00 02 1A 00 1D")).toHex(' '));
    QCOMPARE(session.peer.readFor(150), QByteArray());
}

void JoystickTest::speedFieldChangedUnderAStillStickTakesEffectAtOnce() {
    // A device read on its news, held still at full right: its readings
    // are given here as it gives them, two and then silence.
    Session session;
    QVERIFY(session.connect());
    QVERIFY(session.app.showActive());
    JoystickPoller &poller = session.poller();
    emit poller.reading(StickInput{});
    emit poller.reading(StickInput{FullRight.x, 0});
    QCOMPARE(session.peer.read(7).toHex(' '), FullRightBytes.toHex(' '));

    // Emptied: the head stops, without a word from the device.
    auto *pan = session.app.child<QComboBox>(QStringLiteral("水平速度"));
    QVERIFY(typeInto(pan, QString(), 40));
    QCOMPARE(session.peer.read(7).toHex(' '), StopBytes.toHex(' '));
    QVERIFY(pan->property("invalid").toBool());

    // Another speed pasted in: the head pans right at it.
    QVERIFY(pasteInto(pan, QStringLiteral("40")));
    QCOMPARE(session.peer.read(7).toHex(' '), Hex("FF 01 00 02 28 00 2B").toHex(' '));
    QCOMPARE(session.peer.readFor(150), QByteArray());
}

void JoystickTest::cruiseHoldsTheStickAndAfterItTheCentreComesFirst() {
    Session session;
    QVERIFY(session.connect());
    QVERIFY(session.show());
    VirtualStick stick(VirtualStick::Gamepad);
    QVERIFY(session.reads("tarvelo test gamepad"));
    auto *cruise = session.app.child<QPushButton>(QStringLiteral("中"));

    cruise->click();
    QCOMPARE(session.peer.read(7).toHex(' '), Hex("FF 01 00 07 00 63 6B").toHex(' '));
    for (const Step &step : {FullRight, HalfRight, Centre, Step{0, 0, DirUp}, FullRight})
        QVERIFY(session.apply(stick, step));
    // Cancelled with the stick held right: it moves again only after the centre.
    cruise->click();
    QCOMPARE(session.peer.read(7).toHex(' '), StopBytes.toHex(' '));
    for (const Step &step : {HalfRight, Centre, FullRight})
        QVERIFY(session.apply(stick, step));
    QCOMPARE(session.peer.read(7).toHex(' '), FullRightBytes.toHex(' '));
    QCOMPARE(session.peer.readFor(150), QByteArray());
}

void JoystickTest::speedFieldThatIsNoByteWhileMovingStopsTheHead() {
    Session session;
    QVERIFY(session.connect());
    QVERIFY(session.show());
    QVERIFY(session.app.showActive());
    VirtualStick stick(VirtualStick::Gamepad);
    QVERIFY(session.reads("tarvelo test gamepad"));
    QVERIFY(session.apply(stick, FullRight));
    QCOMPARE(session.peer.read(7).toHex(' '), FullRightBytes.toHex(' '));

    // 水平速度 emptied while the stick holds the head panning right, then
    // the stick pushed full left: the head is stopped, once, and the field
    // marked.
    auto *pan = session.app.child<QComboBox>(QStringLiteral("水平速度"));
    QVERIFY(typeInto(pan, QString(), 40));
    for (const Step &step : {FullRight, Step{-32768, 0}, Step{-20000, 0}, Step{-32768, 0}})
        QVERIFY(session.apply(stick, step));
    QCOMPARE(session.peer.read(7).toHex(' '), StopBytes.toHex(' '));
    QCOMPARE(session.peer.readFor(150), QByteArray());
    QVERIFY(pan->property("invalid").toBool());

    // A speed again, pasted in whole: the stick, still held left, drives.
    QVERIFY(pasteInto(pan, QStringLiteral("63")));
    QVERIFY(session.apply(stick, {-32768, 0}));
    QCOMPARE(session.peer.read(7).toHex(' '), Hex("FF 01 00 04 3F 00 44").toHex(' '));
    QCOMPARE(session.peer.readFor(150), QByteArray());
}

void JoystickTest::deviceNumberChangedWhileMovingStopsTheHeadItMoved_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<Step>("then");
    QTest::addColumn<QByteArray>("frames");
    QTest::newRow("unreadable, then the centre") << "0x" << Centre << StopBytes;
    QTest::newRow("another, then the centre")
        << "02" << Centre << Hex("FF 02 00 00 00 00 02 FF 01 00 00 00 00 01");
    QTest::newRow("another, then another speed")
        << "02" << HalfRight << Hex("FF 01 00 00 00 00 01 FF 02 00 02 1A 00 1E");
}

void JoystickTest::deviceNumberChangedWhileMovingStopsTheHeadItMoved() {
    QFETCH(QString, number);
    QFETCH(Step, then);
    QFETCH(QByteArray, frames);
    Session session;
    QVERIFY(session.connect());
    QVERIFY(session.show());
    QVERIFY(session.app.showActive());
    VirtualStick stick(VirtualStick::Gamepad);
    QVERIFY(session.reads("tarvelo test gamepad"));
    QVERIFY(session.apply(stick, FullRight));
    QCOMPARE(session.peer.read(7).toHex(' '), FullRightBytes.toHex(' '));

    // Typed into 探照灯 (on the network a number chosen from the list
    // would take the link down) while the stick holds the head moving.
    QVERIFY(typeInto(session.app.child<QComboBox>(QStringLiteral("探照灯")), number, 40));
    QVERIFY(session.apply(stick, then));
    QCOMPARE(session.peer.read(frames.size()).toHex(' '), frames.toHex(' '));
    QCOMPARE(session.peer.readFor(150), QByteArray());
}

void JoystickTest::nothingIsSentOrLoggedWithoutALink() {
    Session session;
    QVERIFY(session.show());
    VirtualStick stick(VirtualStick::Gamepad);
    QVERIFY(session.reads("tarvelo test gamepad"));
    for (const Step &step : {FullRight, Step{0, 0, DirDown}, Step{0, 0, 0, 1}, Centre})
        QVERIFY(session.apply(stick, step));
    // The stop that the gap held back goes (nowhere) before the link comes.
    QTest::qWait(2 * int(StickFrameGapMs));
    QCOMPARE(session.app.window->commLog().text(), QString());
    QVERIFY(session.app.messages.texts.isEmpty());

    // The same stick, once connected.
    QVERIFY(session.connect());
    QVERIFY(session.apply(stick, HalfRight));
    QCOMPARE(session.peer.read(7).toHex(' '), Hex("FF 01 00 02 1A 00 1D").toHex(' '));
}

void JoystickTest::unpluggingWhileMovingStopsOnceAndANewDeviceDrives() {
    Session session;
    QVERIFY(session.connect());
    QVERIFY(session.show());
    auto stick = std::make_unique<VirtualStick>(VirtualStick::Gamepad);
    QVERIFY(session.reads("tarvelo test gamepad"));
    QVERIFY(session.apply(*stick, FullRight));
    QCOMPARE(session.peer.read(7).toHex(' '), FullRightBytes.toHex(' '));

    stick->detach();
    QCOMPARE(session.peer.read(7).toHex(' '), StopBytes.toHex(' '));
    QCOMPARE(session.peer.readFor(150), QByteArray());
    QVERIFY(!session.poller().hasDevice());

    // Plugged in while the program runs.
    stick = std::make_unique<VirtualStick>(VirtualStick::Joystick);
    QVERIFY(session.reads("tarvelo test joystick"));
    QVERIFY(session.apply(*stick, HalfRight));
    QCOMPARE(session.peer.read(7).toHex(' '), Hex("FF 01 00 02 1A 00 1D").toHex(' '));
}

void JoystickTest::disconnectingWhileTheStickHoldsTheHeadMovingStopsItFirst() {
    Session session;
    QVERIFY(session.connect());
    QVERIFY(session.show());
    VirtualStick stick(VirtualStick::Gamepad);
    QVERIFY(session.reads("tarvelo test gamepad"));
    QVERIFY(session.apply(stick, FullRight));
    QCOMPARE(session.peer.read(7).toHex(' '), FullRightBytes.toHex(' '));

    pressConnect(session.app); // 断开连接, the stick still held right
    QCOMPARE(caption(session.app), ConnectCaption);
    QCOMPARE(session.peer.readFor(150).toHex(' '), StopBytes.toHex(' '));
}

void JoystickTest::clickOnThePadWhileTheStickHoldsHandsTheHeadBackToTheStick() {
    Session session;
    QVERIFY(session.connect());
    QVERIFY(session.show());
    VirtualStick stick(VirtualStick::Gamepad);
    QVERIFY(session.reads("tarvelo test gamepad"));
    QVERIFY(session.apply(stick, HalfRight));
    const QByteArray halfRight = Hex("FF 01 00 02 1A 00 1D");
    QCOMPARE(session.peer.read(7).toHex(' '), halfRight.toHex(' '));

    // One click on 上, the stick held right all along: up while the button
    // is held, then the stick's movement again, not a stop.
    QTest::mouseClick(session.app.child<QPushButton>(QStringLiteral("上")), Qt::LeftButton);
    QCOMPARE(session.peer.read(14).toHex(' '),
             (Hex("FF 01 00 08 00 3F 48") + halfRight).toHex(' '));
    QCOMPARE(session.peer.readFor(150), QByteArray());
    QVERIFY(session.apply(stick, Centre));
    QCOMPARE(session.peer.read(7).toHex(' '), StopBytes.toHex(' '));
}

void JoystickTest::deviceThatComesOffCentreWaitsForTheCentre() {
    Session session;
    QVERIFY(session.connect());
    QVERIFY(session.show());
    // Held right before the poller has seen the device at all.
    VirtualStick stick(VirtualStick::Gamepad);
    stick.setStick(FullRight.x, FullRight.y);
    QVERIFY(session.reads("tarvelo test gamepad"));
    for (const Step &step : {FullRight, HalfRight, Centre, FullRight})
        QVERIFY(session.apply(stick, step));
    QCOMPARE(session.peer.read(7).toHex(' '), FullRightBytes.toHex(' '));
    QCOMPARE(session.peer.readFor(150), QByteArray());
}

void JoystickTest::firstDeviceDrivesAndTheNextTakesOverWhenItGoes() {
    Session session;
    QVERIFY(session.connect());
    QVERIFY(session.show());
    VirtualStick first(VirtualStick::Gamepad);
    QVERIFY(session.reads("tarvelo test gamepad"));
    VirtualStick second(VirtualStick::Joystick);
    second.setStick(FullRight.x, FullRight.y);
    QVERIFY(session.nextReading() == StickInput{});
    QVERIFY(session.apply(first, HalfRight));
    QCOMPARE(session.peer.read(7).toHex(' '), Hex("FF 01 00 02 1A 00 1D").toHex(' '));
    QVERIFY(session.apply(first, Centre));
    QCOMPARE(session.peer.read(7).toHex(' '), StopBytes.toHex(' '));

    // The second, held right all along, drives only once it was at the centre.
    first.detach();
    QVERIFY(session.reads("tarvelo test joystick"));
    for (const Step &step : {FullRight, Centre, Step{-32768, 0}})
        QVERIFY(session.apply(second, step));
    QCOMPARE(session.peer.read(7).toHex(' '), Hex("FF 01 00 04 3F 00 44").toHex(' '));
    QCOMPARE(session.peer.readFor(150), QByteArray());
}

QTEST_MAIN(JoystickTest)
#include "tst_joystick.moc"
