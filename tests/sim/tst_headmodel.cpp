/*
 * Drives a simulated pan and tilt head with command frames and checks where it points, what it
 * replies and what it is doing. A frame given to apply starts or changes something, advance lets
 * simulated seconds pass, and query frames read the angles back, so no test waits for a real
 * clock. Tests build their own heads, which start idle at pan 0 and tilt 90. A head built with
 * true is at a set angle at once; any other needs a call of advance to get there.
 */
#include "tools/sim/headmodel.h"

#include <QSet>
#include <QTest>

using namespace tarvelo::sim;

namespace {

constexpr quint8 Address = 0x01;

Frame Command(quint8 cmd1, quint8 cmd2, quint8 data1, quint8 data2) {
    return MakeFrame(Address, cmd1, cmd2, data1, data2);
}

// The direction bits are 02 right, 04 left, 08 up and 10 down, and they can be combined: 0C is
// left and up. Each axis has a speed byte of its own.
Frame Move(quint8 bits, quint8 panSpeed, quint8 tiltSpeed) {
    return Command(0x00, bits, panSpeed, tiltSpeed);
}

// A command without any bit set; it ends a movement, a cruise or a track and holds the head where
// it is.
const Frame Stop = Command(0x00, 0x00, 0x00, 0x00);

// The angle goes over both data bytes, high byte first: 9000 is 0x2328, sent as 23 and 28. The
// cast to quint8 cuts off the upper half for the second byte.
Frame SetPan(quint16 hundredths) {
    return Command(0x00, 0x4B, quint8(hundredths >> 8), quint8(hundredths));
}

Frame SetTilt(quint16 hundredths) {
    return Command(0x00, 0x4D, quint8(hundredths >> 8), quint8(hundredths));
}

Frame SetPreset(quint8 n) {
    return Command(0x00, 0x03, 0x00, n);
}

Frame CallPreset(quint8 n) {
    return Command(0x00, 0x07, 0x00, n);
}

Frame DeletePreset(quint8 n) {
    return Command(0x00, 0x05, 0x00, n);
}

// Data 1 has to be 01: the same command with 02 is among the refused ones further down.
Frame CallTrack(quint8 n) {
    return Command(0x00, 0x4F, 0x01, n);
}

// The head's angles as the device reports them, in hundredths.
quint16 ReportedPan(HeadModel &head) {
    const auto reply = head.apply(Command(0x00, 0x51, 0x00, 0x00)).reply;
    // Bytes 4 and 5 of a frame are its data, high byte first. Without a reply the result is
    // 0xFFFF, or 655.35°, which lies outside both ranges and so fails a comparison with an
    // expected angle.
    return reply ? quint16((*reply)[4] << 8 | (*reply)[5]) : 0xFFFF;
}

// The query is a command as well, yet it must leave a running motion alone: tests read angles in
// the middle of a cruise or a track and then let it go on.
quint16 ReportedTilt(HeadModel &head) {
    const auto reply = head.apply(Command(0x00, 0x53, 0x00, 0x00)).reply;
    return reply ? quint16((*reply)[4] << 8 | (*reply)[5]) : 0xFFFF;
}

// Both angles are set before time passes, so the tilt command must not cancel the pan turn begun
// just before it. Five seconds at 90°/s are enough for 450°, while neither axis needs more than
// 180°.
void PlaceAt(HeadModel &head, quint16 pan, quint16 tilt) {
    QVERIFY(head.apply(SetPan(pan)).understood);
    QVERIFY(head.apply(SetTilt(tilt)).understood);
    head.advance(5.0);
}

} // namespace

class HeadModelTest : public QObject {
    Q_OBJECT

private slots:
    void movementRunsUntilStopped_data();
    void movementRunsUntilStopped();
    void higherSpeedBytesTurnFasterUpToTheTop();
    void newMovementReplacesTheRunningOne();
    void setAngleIsReportedByTheQuery_data();
    void setAngleIsReportedByTheQuery();
    void angleOutOfRangeIsRefusedAndTheHeadStays_data();
    void angleOutOfRangeIsRefusedAndTheHeadStays();
    void positioningTurnsTheShortWayRound();
    void presetsAreSetCalledAndDeleted_data();
    void presetsAreSetCalledAndDeleted();
    void cruiseVisitsTheStoredPresetsInTurn();
    void cruiseWithoutPresetsSweepsThePan();
    void trackScansUntilAMovementOrStopEndsIt();
    void trackBeyondSevenIsRefused();
    void lampAndScheduleKeepTheirState();
    void unknownCommandsAreRefusedWithoutEffect_data();
    void unknownCommandsAreRefusedWithoutEffect();
};

// The rows fit a speed of 2°/s plus 1.5°/s for each step of the speed byte. 3F is 63 steps, so 2 +
// 94.5 gives 96.5° in one second, reported as 9650; 10 is 16 steps and gives 26°, so up from 90
// ends at 116.
void HeadModelTest::movementRunsUntilStopped_data() {
    QTest::addColumn<quint8>("bits");
    QTest::addColumn<quint8>("panSpeed");
    QTest::addColumn<quint8>("tiltSpeed");
    QTest::addColumn<quint16>("pan");
    QTest::addColumn<quint16>("tilt");
    // From pan 0, tilt 90, for one second.
    QTest::newRow("right at speed 00 is slow but moves")
        << quint8(0x02) << quint8(0x00) << quint8(0x00) << quint16(200) << quint16(9000);
    QTest::newRow("left wraps below 0 to 358")
        << quint8(0x04) << quint8(0x00) << quint8(0x00) << quint16(35800) << quint16(9000);
    QTest::newRow("right at 3F") << quint8(0x02) << quint8(0x3F) << quint8(0x00) << quint16(9650)
                                 << quint16(9000);
    QTest::newRow("up at 10") << quint8(0x08) << quint8(0x00) << quint8(0x10) << quint16(0)
                              << quint16(11600);
    // At speed 40 the head turns at least 90° in the second, so the tilt runs into its end and
    // stays there. The pan has no such end and wraps instead.
    QTest::newRow("down at 40 stops at 0")
        << quint8(0x10) << quint8(0x00) << quint8(0x40) << quint16(0) << quint16(0);
    QTest::newRow("up at 40 stops at 180")
        << quint8(0x08) << quint8(0x00) << quint8(0x40) << quint16(0) << quint16(18000);
    QTest::newRow("left and up together")
        << quint8(0x0C) << quint8(0x10) << quint8(0x00) << quint16(33400) << quint16(9200);
    // Opposite bits give no motion even at high speed, but the command still counts as understood.
    QTest::newRow("left and right cancel")
        << quint8(0x06) << quint8(0x3F) << quint8(0x3F) << quint16(0) << quint16(9000);
}

void HeadModelTest::movementRunsUntilStopped() {
    QFETCH(quint8, bits);
    QFETCH(quint8, panSpeed);
    QFETCH(quint8, tiltSpeed);
    QFETCH(quint16, pan);
    QFETCH(quint16, tilt);
    HeadModel head;
    QVERIFY(head.apply(Move(bits, panSpeed, tiltSpeed)).understood);
    // The second is split unevenly, so the angle has to follow from the time passed and not from
    // the number of calls.
    head.advance(0.25);
    head.advance(0.75);
    QCOMPARE(ReportedPan(head), pan);
    QCOMPARE(ReportedTilt(head), tilt);

    QVERIFY(head.apply(Stop).understood);
    QCOMPARE(head.activity(), HeadModel::Activity::Idle);
    // Time goes on after the stop; a motion still running would show in the angles.
    head.advance(10.0);
    QCOMPARE(ReportedPan(head), pan);
    QCOMPARE(ReportedTilt(head), tilt);
}

// Each speed gets a fresh head with 90° of room upwards. Half a second keeps any speed below
// 180°/s clear of the end at 180, where different speeds would look alike. The tilt is read
// directly, without rounding to hundredths.
void HeadModelTest::higherSpeedBytesTurnFasterUpToTheTop() {
    double previous = 0.0;
    for (quint8 speed : {0x00, 0x01, 0x20, 0x3F, 0x40}) {
        HeadModel head;
        head.apply(Move(0x08, 0x00, speed));
        head.advance(0.5);
        const double turned = head.tilt() - 90.0;
        QVERIFY2(turned > previous, qPrintable(QString::number(speed)));
        previous = turned;
    }
    // Speed bytes above 40 turn no faster than 40 does, which is the last speed left in previous
    // by the loop.
    HeadModel beyondTop;
    beyondTop.apply(Move(0x08, 0x00, 0xFF));
    beyondTop.advance(0.5);
    QCOMPARE(beyondTop.tilt() - 90.0, previous);
}

// A new movement command replaces the old one as a whole. The pan bit is missing from the second
// command, so the pan stops at once, while the tilt climbs 2° in the second at speed 00.
void HeadModelTest::newMovementReplacesTheRunningOne() {
    HeadModel head;
    head.apply(Move(0x02, 0x3F, 0x00));
    head.advance(0.5);
    const quint16 panBefore = ReportedPan(head);
    head.apply(Move(0x08, 0x00, 0x00)); // up only: the pan stops
    head.advance(1.0);
    QCOMPARE(ReportedPan(head), panBefore);
    QCOMPARE(ReportedTilt(head), quint16(9200));
}

// Runs the same angles on a moving and on an instant head, as both must give the same reply, byte
// for byte. 359.99 is 35999, or 0x8C9F, and comes back as the data bytes 8C and 9F.
void HeadModelTest::setAngleIsReportedByTheQuery_data() {
    QTest::addColumn<bool>("instant");
    QTest::addColumn<bool>("isPan");
    QTest::addColumn<quint16>("hundredths");
    QTest::addColumn<QByteArray>("reply");
    for (bool instant : {false, true}) {
        const char *how = instant ? "instant" : "moving";
        QTest::addRow("%s pan 90", how)
            << instant << true << quint16(9000) << QByteArray::fromHex("FF0100592328A5");
        QTest::addRow("%s pan 0", how)
            << instant << true << quint16(0) << QByteArray::fromHex("FF01005900005A");
        QTest::addRow("%s pan 359.99", how)
            << instant << true << quint16(35999) << QByteArray::fromHex("FF0100598C9F85");
        // 360 is the last angle accepted and means the same direction as 0, so the reply carries
        // 0.
        QTest::addRow("%s pan 360 is 0", how)
            << instant << true << quint16(36000) << QByteArray::fromHex("FF01005900005A");
        QTest::addRow("%s tilt 0.05", how)
            << instant << false << quint16(5) << QByteArray::fromHex("FF01005B000561");
        QTest::addRow("%s tilt 0", how)
            << instant << false << quint16(0) << QByteArray::fromHex("FF01005B00005C");
        QTest::addRow("%s tilt 180", how)
            << instant << false << quint16(18000) << QByteArray::fromHex("FF01005B4650F2");
    }
}

void HeadModelTest::setAngleIsReportedByTheQuery() {
    QFETCH(bool, instant);
    QFETCH(bool, isPan);
    QFETCH(quint16, hundredths);
    QFETCH(QByteArray, reply);
    HeadModel head(instant);
    QVERIFY(head.apply(isPan ? SetPan(hundredths) : SetTilt(hundredths)).understood);
    // An instant head is asked without any time passing, so the angle must be in place as soon as
    // apply returns.
    if (!instant)
        head.advance(4.0); // 180° at most, at 90°/s
    const auto outcome = head.apply(Command(0x00, isPan ? 0x51 : 0x53, 0x00, 0x00));
    QVERIFY(outcome.understood);
    QVERIFY(outcome.reply);
    QCOMPARE(FrameBytes(*outcome.reply), reply);
    QCOMPARE(head.activity(), HeadModel::Activity::Idle);
}

// Each angle lies above its range, two of them by a single hundredth: 36000 and 18000 are still
// accepted in the test before.
void HeadModelTest::angleOutOfRangeIsRefusedAndTheHeadStays_data() {
    QTest::addColumn<Frame>("frame");
    QTest::newRow("pan 360.01") << SetPan(36001);
    QTest::newRow("pan 655.35") << SetPan(0xFFFF);
    QTest::newRow("tilt 180.01") << SetTilt(18001);
}

void HeadModelTest::angleOutOfRangeIsRefusedAndTheHeadStays() {
    QFETCH(Frame, frame);
    HeadModel head;
    // Starts away from the initial 0 and 90, so that a head sent back to its start would be
    // noticed too.
    PlaceAt(head, 4500, 4500);
    const auto outcome = head.apply(frame);
    QVERIFY(!outcome.understood);
    QVERIFY(!outcome.reply);
    QVERIFY(outcome.description.contains(QLatin1String("out of range")));
    // Gives a target that was stored in spite of the refusal the time to show in the angles.
    head.advance(5.0);
    QCOMPARE(ReportedPan(head), quint16(4500));
    QCOMPARE(ReportedTilt(head), quint16(4500));
}

// From 350 to 10 is 20° through 0 but 340° the other way. After 0.1 s the pan is at 359 and the
// turn is still running; the 11° left fit easily into the next second.
void HeadModelTest::positioningTurnsTheShortWayRound() {
    HeadModel head;
    PlaceAt(head, 35000, 9000);
    head.apply(SetPan(1000));
    head.advance(0.1); // 9° at 90°/s: through 0, not back through 180
    QCOMPARE(ReportedPan(head), quint16(35900));
    QCOMPARE(head.activity(), HeadModel::Activity::Positioning);
    head.advance(1.0);
    QCOMPARE(ReportedPan(head), quint16(1000));
}

// Takes in both ends of what one byte can hold, 0 and 255.
void HeadModelTest::presetsAreSetCalledAndDeleted_data() {
    QTest::addColumn<quint8>("number");
    QTest::newRow("preset 0") << quint8(0);
    QTest::newRow("preset 1") << quint8(1);
    QTest::newRow("preset 98") << quint8(98);
    QTest::newRow("preset 255") << quint8(255);
}

// The angles 123.45 and 67.89 show that a preset keeps hundredths. The head is moved away before
// each call, so staying put cannot pass for reaching the preset.
void HeadModelTest::presetsAreSetCalledAndDeleted() {
    QFETCH(quint8, number);
    HeadModel head;
    PlaceAt(head, 12345, 6789);
    QVERIFY(head.apply(SetPreset(number)).understood);
    PlaceAt(head, 100, 17000);

    QVERIFY(head.apply(CallPreset(number)).understood);
    head.advance(5.0);
    QCOMPARE(ReportedPan(head), quint16(12345));
    QCOMPARE(ReportedTilt(head), quint16(6789));

    QVERIFY(head.apply(DeletePreset(number)).understood);
    QVERIFY(!head.preset(number));
    PlaceAt(head, 100, 17000);
    // Calling a deleted preset is still understood, but it must not move the head.
    QVERIFY(head.apply(CallPreset(number)).understood);
    head.advance(5.0);
    QCOMPARE(ReportedPan(head), quint16(100));
    QCOMPARE(ReportedTilt(head), quint16(17000));
}

// An instant head takes the travel time out of the cruise, so the samples show just which preset
// it is at. It starts from preset 2, so finding it at preset 1 proves that it moved.
void HeadModelTest::cruiseVisitsTheStoredPresetsInTurn() {
    HeadModel head(true);
    PlaceAt(head, 1000, 3000);
    head.apply(SetPreset(1));
    PlaceAt(head, 10000, 15000);
    head.apply(SetPreset(2));
    // The number that starts the cruise cannot be used to store a position.
    QVERIFY(!head.apply(SetPreset(HeadModel::CruisePreset)).understood);

    QVERIFY(head.apply(CallPreset(HeadModel::CruisePreset)).understood);
    QCOMPARE(head.activity(), HeadModel::Activity::Cruise);
    // The samples are taken 1, 3 and 5 seconds into the cruise and must give preset 1, preset 2
    // and preset 1 again. Other times for the stops would need other samples here.
    head.advance(1.0);
    QCOMPARE(ReportedPan(head), quint16(1000));
    head.advance(2.0);
    QCOMPARE(ReportedPan(head), quint16(10000));
    QCOMPARE(ReportedTilt(head), quint16(15000));
    head.advance(2.0);
    QCOMPARE(ReportedPan(head), quint16(1000));

    head.apply(Stop);
    QCOMPARE(head.activity(), HeadModel::Activity::Idle);
    head.advance(10.0);
    QCOMPARE(ReportedPan(head), quint16(1000));
}

// With nothing stored the cruise still moves the pan, while the tilt keeps its starting 90°. The
// exact pan is left open; it just has to be above 0 and hold after the stop.
void HeadModelTest::cruiseWithoutPresetsSweepsThePan() {
    HeadModel head;
    head.apply(CallPreset(HeadModel::CruisePreset));
    head.advance(1.0);
    const quint16 swept = ReportedPan(head);
    QVERIFY(swept > 0);
    QCOMPARE(ReportedTilt(head), quint16(9000));
    head.apply(Stop);
    head.advance(1.0);
    QCOMPARE(ReportedPan(head), swept);
}

// Samples 20 seconds of the track and counts the different positions, without fixing its path. A
// movement command then has to take over from the track, and a stop has to end that movement.
void HeadModelTest::trackScansUntilAMovementOrStopEndsIt() {
    HeadModel head;
    QVERIFY(head.apply(CallTrack(3)).understood);
    QCOMPARE(head.activity(), HeadModel::Activity::Track);
    QCOMPARE(head.track(), 3);
    QSet<quint32> visited;
    for (int sample = 0; sample < 40; ++sample) {
        head.advance(0.5);
        // Packs both angles into one key, pan in the upper 16 bits. The cast comes before the
        // shift because a pan of 32768 or more, shifted as an int, would run into the sign bit.
        visited.insert(quint32(ReportedPan(head)) << 16 | ReportedTilt(head));
    }
    QVERIFY2(visited.size() > 4, "the track should keep the head moving");
    QCOMPARE(head.activity(), HeadModel::Activity::Track);

    head.apply(Move(0x02, 0x00, 0x00));
    QCOMPARE(head.activity(), HeadModel::Activity::Moving);
    head.apply(Stop);
    const quint16 pan = ReportedPan(head);
    const quint16 tilt = ReportedTilt(head);
    head.advance(10.0);
    QCOMPARE(ReportedPan(head), pan);
    QCOMPARE(ReportedTilt(head), tilt);
}

void HeadModelTest::trackBeyondSevenIsRefused() {
    HeadModel head;
    QVERIFY(head.apply(CallTrack(7)).understood);
    // Ends track 7 first, so that the idle state below shows that track 8 did not start.
    head.apply(Stop);
    const auto outcome = head.apply(CallTrack(8));
    QVERIFY(!outcome.understood);
    QCOMPARE(head.activity(), HeadModel::Activity::Idle);
}

// Lamp and schedule are switched apart from each other and from the motion: moving and stopping
// leave the lamp on, and switching one does not change the other.
void HeadModelTest::lampAndScheduleKeepTheirState() {
    HeadModel head;
    const Frame lampOn = Command(0x00, 0x09, 0x00, 0x02);
    const Frame lampOff = Command(0x00, 0x0B, 0x00, 0x02);
    // Differs from Stop in command 1 alone, so a head that looked just at command 2 would take it
    // for a stop.
    const Frame scheduleOn = Command(0x02, 0x00, 0x00, 0x00);
    const Frame scheduleOff = Command(0x04, 0x00, 0x00, 0x00);
    QVERIFY(!head.lampOn());
    QVERIFY(!head.scheduleOn());

    QVERIFY(head.apply(lampOn).understood);
    QVERIFY(head.apply(Move(0x02, 0x10, 0x00)).understood);
    QVERIFY(head.apply(Stop).understood);
    QVERIFY(head.lampOn());
    QVERIFY(!head.scheduleOn());

    QVERIFY(head.apply(scheduleOn).understood);
    QVERIFY(head.scheduleOn());
    QVERIFY(head.lampOn());
    QVERIFY(head.apply(lampOff).understood);
    QVERIFY(!head.lampOn());
    QVERIFY(head.scheduleOn());
    QVERIFY(head.apply(scheduleOff).understood);
    QVERIFY(!head.scheduleOn());
}

// Most rows are a known command with one byte changed, so the head has to check the bytes a
// command does not use as well as those it does.
void HeadModelTest::unknownCommandsAreRefusedWithoutEffect_data() {
    QTest::addColumn<Frame>("frame");
    QTest::newRow("lamp on with auxiliary 03") << Command(0x00, 0x09, 0x00, 0x03);
    QTest::newRow("lamp off with auxiliary 01") << Command(0x00, 0x0B, 0x00, 0x01);
    QTest::newRow("zoom bit") << Command(0x00, 0x20, 0x00, 0x00);
    // 22 is the right bit together with the zoom bit. The command is refused as a whole; the part
    // that is known must not be carried out.
    QTest::newRow("move with zoom bit") << Command(0x00, 0x22, 0x3F, 0x00);
    QTest::newRow("command 1 of 01") << Command(0x01, 0x00, 0x00, 0x00);
    QTest::newRow("schedule on with data") << Command(0x02, 0x00, 0x00, 0x01);
    QTest::newRow("query pan with data") << Command(0x00, 0x51, 0x00, 0x01);
    QTest::newRow("track with data 1 of 02") << Command(0x00, 0x4F, 0x02, 0x01);
    QTest::newRow("call preset with data 1") << Command(0x00, 0x07, 0x01, 0x01);
    QTest::newRow("pan reply sent to the device") << Command(0x00, 0x59, 0x23, 0x28);
}

void HeadModelTest::unknownCommandsAreRefusedWithoutEffect() {
    QFETCH(Frame, frame);
    HeadModel head;
    // Stores a preset at the starting position, so the last check can tell whether a refused
    // command wiped it.
    head.apply(SetPreset(1));
    const auto outcome = head.apply(frame);
    QVERIFY(!outcome.understood);
    QVERIFY(!outcome.reply);
    QVERIFY(!outcome.description.isEmpty());
    // Lets time pass before the angles are read, so a motion started by the refused frame would
    // show.
    head.advance(5.0);
    QCOMPARE(ReportedPan(head), quint16(0));
    QCOMPARE(ReportedTilt(head), quint16(9000));
    QVERIFY(!head.lampOn());
    QVERIFY(!head.scheduleOn());
    QCOMPARE(head.activity(), HeadModel::Activity::Idle);
    QVERIFY(head.preset(1));
}

QTEST_APPLESS_MAIN(HeadModelTest)
#include "tst_headmodel.moc"
