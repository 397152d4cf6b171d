/*
 * Checks the PortNames functions from tables: reading a number out of a name, mapping a typed name
 * to a device and a display name, sorting names, and telling a port held by another program from
 * one that is absent. Each _data slot fills the rows, and its namesake makes the comparison for
 * one row at a time. Expectations that differ by platform are chosen through Q_OS_WIN at compile
 * time.
 */
#include "link/portnames.h"

#include <QTest>

#include <climits>

using namespace tarvelo;

class PortNamesTest : public QObject {
    Q_OBJECT
private slots:
    void comNumberIsReadFromTheFourthCharacterOn_data();
    void comNumberIsReadFromTheFourthCharacterOn();
    void typedNamesMapToDevicesAndDisplayNames_data();
    void typedNamesMapToDevicesAndDisplayNames();
    void namesAreOrderedByTheValueOfTheirNumbers_data();
    void namesAreOrderedByTheValueOfTheirNumbers();
#ifdef Q_OS_WIN
    // The same condition must guard the definition: moc refers to each declared slot, so one
    // without a body fails to link.
    void searchTriesExactlyCom1ToCom36();
#endif
#ifndef Q_OS_WIN
    void onlyAnAccessibleExistingDeviceCountsAsHeld_data();
    void onlyAnAccessibleExistingDeviceCountsAsHeld();
#endif
};

// The first three characters are skipped unread and the rest is read as a number: "ab/5" gives 5.
// Two failures are kept apart: fewer than three characters give -1, while three or more without a
// number give 0.
void PortNamesTest::comNumberIsReadFromTheFourthCharacterOn_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");

    QTest::newRow("COM3") << "COM3" << 3;
    QTest::newRow("two digits") << "COM12" << 12;
    QTest::newRow("above the searched range") << "COM40" << 40;
    QTest::newRow("leading zeros") << "COM007" << 7;
    QTest::newRow("COM alone gives 0") << "COM" << 0;
    QTest::newRow("COM0") << "COM0" << 0;
    QTest::newRow("first three skipped whatever they are") << "ab/5" << 5;
    QTest::newRow("leading blanks skipped") << "COM  9" << 9;
    QTest::newRow("reading stops at a letter") << "COM4x7" << 4;
    QTest::newRow("no digits give 0") << "COMx7" << 0;
    QTest::newRow("fraction rounds down") << "COM3.4" << 3;
    QTest::newRow("fraction rounds up") << "COM3.6" << 4;
    // The value is held at INT_MAX; wrapping round could turn it into a negative or a plausible
    // port number.
    QTest::newRow("huge number does not overflow") << "COM99999999999999999999" << INT_MAX;
    QTest::newRow("two characters cannot be read") << "CO" << -1;
    QTest::newRow("one character") << "3" << -1;
    QTest::newRow("empty") << "" << -1;
}

void PortNamesTest::comNumberIsReadFromTheFourthCharacterOn() {
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(PortNames::ComPortNumber(name), number);
}

void PortNamesTest::typedNamesMapToDevicesAndDisplayNames_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("display");

#ifdef Q_OS_WIN
    QTest::newRow("COM3") << "COM3"
                          << "COM3"
                          << "COM3";
    // The number is read and written anew, so COM03 and COM3 end up as one port name.
    QTest::newRow("number rewritten") << "COM03"
                                      << "COM3"
                                      << "COM3";
    QTest::newRow("above 36") << "COM40"
                              << "COM40"
                              << "COM40";
    QTest::newRow("COM alone is refused") << "COM"
                                          << ""
                                          << "";
    QTest::newRow("short name is refused") << "C1"
                                           << ""
                                           << "";
#else
    QTest::newRow("device name") << "ttyUSB0"
                                 << "/dev/ttyUSB0"
                                 << "ttyUSB0";
    QTest::newRow("full path under /dev") << "/dev/ttyS1"
                                          << "/dev/ttyS1"
                                          << "ttyS1";
    // Display names drop the /dev/ prefix and relative names get it added, so this row and the
    // next lead to the same pair.
    QTest::newRow("pseudo-terminal") << "/dev/pts/7"
                                     << "/dev/pts/7"
                                     << "pts/7";
    QTest::newRow("path relative to /dev") << "pts/7"
                                           << "/dev/pts/7"
                                           << "pts/7";
    // Kept whole on both sides: without its directory the name would be taken for a device under
    // /dev.
    QTest::newRow("path outside /dev") << "/tmp/vport0"
                                       << "/tmp/vport0"
                                       << "/tmp/vport0";
    QTest::newRow("surrounding blanks") << " ttyS2 "
                                        << "/dev/ttyS2"
                                        << "ttyS2";
    QTest::newRow("short name is refused") << "S0"
                                           << ""
                                           << "";
    QTest::newRow("empty is refused") << ""
                                      << ""
                                      << "";
#endif
}

void PortNamesTest::typedNamesMapToDevicesAndDisplayNames() {
    QFETCH(QString, typed);
    QFETCH(QString, device);
    QFETCH(QString, display);
    QCOMPARE(PortNames::DeviceFor(typed), device);
    QCOMPARE(PortNames::DisplayName(typed), display);
}

void PortNamesTest::namesAreOrderedByTheValueOfTheirNumbers_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("ordered");

    // Plain text order would give ttyS1, ttyS10, ttyS2, as it compares digit by digit; here 2
    // sorts before 10.
    QTest::newRow("numbers by value")
        << QStringList{"ttyS10", "ttyS2", "ttyS1"} << QStringList{"ttyS1", "ttyS2", "ttyS10"};
    QTest::newRow("families by name") << QStringList{"ttyUSB0", "ttyS3", "ttyACM1", "ttyS0"}
                                      << QStringList{"ttyACM1", "ttyS0", "ttyS3", "ttyUSB0"};
    QTest::newRow("repeats dropped")
        << QStringList{"ttyS1", "ttyS0", "ttyS1"} << QStringList{"ttyS0", "ttyS1"};
    // All three numbers are 1, so the tie falls back to the text, where 0 sorts before 1. The
    // names still count as distinct, not as repeats, and the reversed input shows that the order
    // is not just carried over.
    QTest::newRow("leading zeros keep a stable order")
        << QStringList{"tty1", "tty01", "tty001"} << QStringList{"tty001", "tty01", "tty1"};
    // The first differing number decides: 9 comes before 10, whatever port number follows.
    QTest::newRow("numbers inside names") << QStringList{"usb10-port0", "usb9-port1", "usb9-port0"}
                                          << QStringList{"usb9-port0", "usb9-port1", "usb10-port0"};
    QTest::newRow("COM names") << QStringList{"COM12", "COM3", "COM1"}
                               << QStringList{"COM1", "COM3", "COM12"};
    QTest::newRow("none") << QStringList{} << QStringList{};
}

void PortNamesTest::namesAreOrderedByTheValueOfTheirNumbers() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, ordered);
    QCOMPARE(PortNames::InNaturalOrder(names), ordered);
}

#ifdef Q_OS_WIN
// The limit of 36 is for the search alone; a typed COM40 is still accepted by the mapping above.
void PortNamesTest::searchTriesExactlyCom1ToCom36() {
    const QStringList names = PortNames::Candidates();
    QCOMPARE(names.size(), 36);
    QCOMPARE(names.first(), QStringLiteral("COM1"));
    QCOMPARE(names.last(), QStringLiteral("COM36"));
}
#endif

#ifndef Q_OS_WIN
void PortNamesTest::onlyAnAccessibleExistingDeviceCountsAsHeld_data() {
    QTest::addColumn<QString>("device");
    // Held as int, a type the test tables know without registration, and cast back for the call.
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("held");
    // A permission error alone does not count: the device must also exist, so this path has to be
    // absent on the machine that runs the test.
    QTest::newRow("missing device")
        << "/dev/tarvelo-no-such-port" << int(QSerialPort::PermissionError) << false;
    QTest::newRow("not found error")
        << "/dev/null" << int(QSerialPort::DeviceNotFoundError) << false;
    // /dev/null exists and is normally open to every user, so it can play a port that is usable
    // yet locked, with no serial hardware.
    QTest::newRow("locked, usable device")
        << "/dev/null" << int(QSerialPort::PermissionError) << true;
}

void PortNamesTest::onlyAnAccessibleExistingDeviceCountsAsHeld() {
    QFETCH(QString, device);
    QFETCH(int, error);
    QFETCH(bool, held);
    QCOMPARE(PortNames::HeldByAnotherProgram(device, QSerialPort::SerialPortError(error)), held);
}
#endif

QTEST_GUILESS_MAIN(PortNamesTest)
#include "tst_portnames.moc"
