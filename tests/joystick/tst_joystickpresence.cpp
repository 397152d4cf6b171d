// Whether an input device that may be a joystick is present, read from the
// kernel's device list, and the watch of the device folder that tells when
// to look again.

#include "inputdevices.h"

#include "joystick/joystickpresence.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarvelo;
using namespace tarvelo::testing;
using namespace tarvelo::testing::InputDeviceEntries;

namespace {

// A device of the list with only the lines that tell.
QByteArray Entry(const char *name, const char *handlers, const char *keys,
                 const char *axes = nullptr) {
    // Each handler in the kernel's list is followed by a space, so the line ends in one here too.
    // There is no blank line after the entry; whoever joins entries has to add it.
    QByteArray entry = QByteArray("N: Name=\"") + name + "\"\nH: Handlers=" + handlers + " \n";
    // A null argument leaves the whole line out, which is a different case from a bitmap of "0".
    if (keys)
        entry += QByteArray("B: KEY=") + keys + "\n";
    if (axes)
        entry += QByteArray("B: ABS=") + axes + "\n";
    return entry;
}

} // namespace

// The answer and the watch are tested through the same places: a list file to read and a folder to
// watch. The signal carries no answer, so the tests ask mayBePresent() again after it.
class JoystickPresenceTest : public QObject {
    Q_OBJECT
private slots:
    void listTellsADeviceThatMayBeAJoystick_data();
    void listTellsADeviceThatMayBeAJoystick();
    void aListThatCannotBeReadCountsAsADevice();
    void watchTellsWhenADeviceComesAndStopsWhenStopped();
    void folderThatComesLaterIsWatchedFromAbove();
};

// Bitmaps are hexadecimal words, the highest first, and these rows count on words of 64 bits. A
// bit's code is 64 times the number of words after its own, plus its place in that word.
void JoystickPresenceTest::listTellsADeviceThatMayBeAJoystick_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("joystick");

    const QByteArray desk = Keyboard + '\n' + Mouse + '\n' + Touchpad;
    // An empty list that can be read means no joystick, unlike a list that cannot be read.
    QTest::newRow("no devices") << QByteArray() << false;
    QTest::newRow("keyboard, mouse, touchpad") << desk << false;
    QTest::newRow("a gamepad among them") << desk + '\n' + Gamepad + '\n' << true;
    QTest::newRow("the gamepad last, no blank line after it") << desk + '\n' + Gamepad << true;
    QTest::newRow("the gamepad first") << Gamepad + '\n' + desk << true;
    // Bit 48 with four words after it: 4 * 64 + 48 = 304, or 0x130.
    QTest::newRow("gamepad without joydev: its A button")
        << Entry("pad", "event7", "1000000000000 0 0 0 0") << true;
    QTest::newRow("flight stick without joydev: its trigger")
        << Entry("stick", "event7", "100000000 0 0 0 0") << true;
    // Bit 63 of the same word is 319, or 0x13f; the next row's 5 * 64 = 320, or 0x140, is already
    // outside the range.
    QTest::newRow("the last code of the joystick buttons")
        << Entry("pad", "event7", "8000000000000000 0 0 0 0") << true;
    QTest::newRow("BTN_DIGI is a pen's, not a joystick's")
        << Entry("pen", "event7", "1 0 0 0 0 0") << false;
    // 8 * 64 + 32 = 544, or 0x220.
    QTest::newRow("D-pad buttons") << Entry("pad", "event7", "100000000 0 0 0 0 0 0 0 0") << true;
    QTest::newRow("an extra button, BTN_TRIGGER_HAPPY1")
        << Entry("pad", "event7", "1 0 0 0 0 0 0 0 0 0 0 0") << true;
    // 11 * 64 + 40 = 744, or 0x2e8, one past the last BTN_TRIGGER_HAPPY code, 0x2e7.
    QTest::newRow("buttons above them only")
        << Entry("pad", "event7", "10000000000 0 0 0 0 0 0 0 0 0 0 0") << false;
    // 0x30000 sets axes 16 and 17, the first hat's pair.
    QTest::newRow("a hat alone") << Entry("hat", "event7", "0", "30000") << true;
    QTest::newRow("throttle alone") << Entry("throttle", "event7", nullptr, "40") << true;
    // Bits 0, 1 and 24: X, Y and pressure, as a tablet has them.
    QTest::newRow("pointer axes alone") << Entry("tablet", "event7", nullptr, "1000003") << false;
    QTest::newRow("joydev handler alone") << Entry("old", "js3", nullptr) << true;
    // A digit has to follow "js" for the handler to count.
    QTest::newRow("a handler that only starts like joydev's")
        << Entry("x", "jsx event9", "0") << false;
    // What cannot be parsed counts as a possible joystick, as an unreadable list does.
    QTest::newRow("a bitmap it cannot read") << Entry("odd", "event9", "zz 0 0 0 0") << true;
}

void JoystickPresenceTest::listTellsADeviceThatMayBeAJoystick() {
    QFETCH(QByteArray, list);
    QFETCH(bool, joystick);
    QCOMPARE(ListsPossibleJoystick(list), joystick);

    // Read from the file as the drive reads it.
    FakeInputDevices devices({list});
    JoystickPresence presence;
    presence.setPlaces(devices.places());
    QCOMPARE(presence.mayBePresent(), joystick);
}

void JoystickPresenceTest::aListThatCannotBeReadCountsAsADevice() {
    FakeInputDevices devices({Keyboard});
    JoystickPresence presence;
    presence.setPlaces({devices.listPath() + QStringLiteral(".missing"), devices.folderPath()});
    QVERIFY(presence.mayBePresent());
    presence.setPlaces({devices.folderPath(), devices.folderPath()}); // a folder, not a list
    QVERIFY(presence.mayBePresent());
    // Nowhere to look: any device may be one.
    presence.setPlaces({});
    QVERIFY(presence.mayBePresent());
    // With no folder named there is nothing to watch, so watch() reports failure although the
    // answer is yes.
    QVERIFY(!presence.watch());
}

void JoystickPresenceTest::watchTellsWhenADeviceComesAndStopsWhenStopped() {
    FakeInputDevices devices({Keyboard, Mouse});
    JoystickPresence presence;
    presence.setPlaces(devices.places());
    // The spy is connected before the watch starts, so no early signal is missed.
    QSignalSpy changed(&presence, &JoystickPresence::changed);
    QVERIFY(presence.watch());
    QVERIFY(presence.watching());
    QVERIFY(!presence.mayBePresent());

    QVERIFY(devices.plugIn({Keyboard, Mouse, Gamepad}, QStringLiteral("js0")));
    QVERIFY(changed.wait());
    QVERIFY(presence.mayBePresent());

    presence.stop();
    QVERIFY(!presence.watching());
    changed.clear();
    QVERIFY(devices.plugIn({Keyboard, Mouse, Gamepad, Gamepad}, QStringLiteral("js1")));
    // Here the full 200 ms must pass without a signal.
    QVERIFY(!changed.wait(200));
}

void JoystickPresenceTest::folderThatComesLaterIsWatchedFromAbove() {
    FakeInputDevices devices({Keyboard});
    QVERIFY(QDir(devices.folderPath()).removeRecursively());
    JoystickPresence presence;
    presence.setPlaces(devices.places());
    QSignalSpy changed(&presence, &JoystickPresence::changed);
    // The watch must succeed even though its folder does not exist yet.
    QVERIFY(presence.watch());

    // The folder's coming is itself a change, though no device was plugged in.
    QVERIFY(QDir().mkdir(devices.folderPath()));
    QVERIFY(changed.wait());
    // From now on the folder itself.
    changed.clear();
    QVERIFY(devices.plugIn({Keyboard, Gamepad}, QStringLiteral("event20")));
    QVERIFY(changed.wait());
    QVERIFY(presence.mayBePresent());
}

// The signals need an event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(JoystickPresenceTest)
#include "tst_joystickpresence.moc"
