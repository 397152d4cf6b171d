// 确认发送角度 and 位置查询 on their own: which frame goes out on which tick
// of the paced pair, what the angle boxes hold when each frame is built,
// and the range check of a box as it changes.

#include "feedback/positioncommands.h"
#include "protocol/commlog.h"
#include "protocol/devicelink.h"
#include "protocol/headcommands.h"
#include "protocol/transmitter.h"

#include <QHash>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tarvelo;

namespace {

// The link the frames leave on, recording their bytes.
class RecordingLink : public DeviceLink, public LinkChoice {
public:
    // Appends the frame as uppercase hex with a space after it, so several frames run on in one
    // string: two bytes FF 01 become "FF 01 ". Reports success, as an open link would.
    bool send(const QByteArray &bytes) override {
        sent += bytes.toHex(' ').toUpper() + ' ';
        return true;
    }
    void close() override {}
    bool isOpen() const override { return true; }
    // The object is both the link and the choice of link, which lets Transmitter be given it
    // alone. The cast is needed because this const method hands out a link that can be written to.
    DeviceLink *connectedLink() const override { return const_cast<RecordingLink *>(this); }

    // The frames so far, read once.
    QByteArray take() { return std::exchange(sent, {}).trimmed(); }

    QByteArray sent;
};

// Looks the text up at the moment it is asked for, so a test can change a box between two ticks
// and see which value the next frame takes. A field without an entry reads as empty.
class Fields : public CommandFields {
public:
    virtual ~Fields() = default;
    QString text(CommandField field) const override { return texts.value(field); }
    QHash<CommandField, QString> texts{{CommandField::Address, QStringLiteral("01")},
                                       {CommandField::PanAngle, QStringLiteral("60")},
                                       {CommandField::TiltAngle, QStringLiteral("60")}};
};

// The members are built in this order because the later ones hold on to the earlier: the
// transmitter needs link and log, the commands need fields and transmitter, and position needs the
// commands and both timers.
struct Position {
    // Ticks until the pair ends, the frames they sent, in order, one
    // string per tick.
    QStringList runTicks(void (PositionCommands::*tick)()) {
        QStringList perTick;
        // The number of ticks is fixed at six, the length of a pair; it does not look at the
        // timer, so the tests check afterwards that the pair has stopped it.
        for (int i = 1; i <= 6; ++i) {
            (position.*tick)();
            // take() empties the record, so each entry holds just what its own tick sent, and a
            // silent tick gives an empty string.
            perTick << QString::fromLatin1(link.take());
        }
        return perTick;
    }

    RecordingLink link;
    CommLog log;
    Transmitter transmitter{link, log};
    Fields fields;
    HeadCommands commands{fields, transmitter};
    // Never firing by itself: the tests tick by hand.
    QTimer angleTimer;
    // Once started, it counts as active but doesn't time out, since no test here runs the event
    // loop.
    QTimer queryTimer;
    PositionCommands position{commands, angleTimer, queryTimer};
};

// Six entries, one per tick: pan first, tilt last, and four empty ones between, which also require
// that nothing is sent on ticks two to five.
QStringList PanOnOneTiltOnSix(const QString &pan, const QString &tilt) {
    return {pan, {}, {}, {}, {}, tilt};
}

} // namespace

// Every test builds its own Position, so counts, marks and recorded frames don't carry over from
// one to the next.
class PositionCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void startOnlyStartsTheTimer();
    void anglesGoOutPanFirstTiltOnTheSixthTick_data();
    void anglesGoOutPanFirstTiltOnTheSixthTick();
    void eachAngleIsReadWhenItsFrameIsBuilt();
    void aBoxWithNoNumberIsMarkedUntilItHoldsOne();
    void queryAsksPanFirstTiltOnTheSixthTick();
    void anAngleOutOfRangeIsWarnedAndEmptied_data();
    void anAngleOutOfRangeIsWarnedAndEmptied();
};

void PositionCommandsTest::startOnlyStartsTheTimer() {
    Position p;
    p.position.startSendingAngles();
    p.position.startQueryingPosition();
    QVERIFY(p.angleTimer.isActive());
    QVERIFY(p.queryTimer.isActive());
    // Starting sends nothing by itself; the first frame has to wait for the first tick, and until
    // then both counts stay at 0.
    QCOMPARE(p.link.take(), QByteArray());
    QCOMPARE(p.position.setAngleTickCount(), 0);
    QCOMPARE(p.position.queryTickCount(), 0);
}

// The last byte of a frame is the sum of those after FF, modulo 256: 01 + 00 + 4B + 30 + 39 gives
// B5. The tilt of 45 is 4500 hundredths, 0x1194.
void PositionCommandsTest::anglesGoOutPanFirstTiltOnTheSixthTick_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("pan");
    QTest::addColumn<QString>("tilt");
    QTest::addColumn<QStringList>("frames");
    // Hundredths of a degree, high byte first: 123.45 is 0x3039.
    QTest::newRow("both") << "01"
                          << "123.45"
                          << "45"
                          << PanOnOneTiltOnSix("FF 01 00 4B 30 39 B5", "FF 01 00 4D 11 94 F3");
    // 360 is 36000 hundredths, 0x8CA0, which still fits the two bytes. With address FF the sum
    // passes 255: FF + 4B + 8C + A0 is 0x276, and 76 is sent.
    QTest::newRow("the ends of the ranges")
        << "255"
        << "360"
        << "0" << PanOnOneTiltOnSix("FF FF 00 4B 8C A0 76", "FF FF 00 4D 00 00 4C");
    // 256 is one more than a byte can hold, so neither frame can be built although both angles are
    // valid. The pair still runs through its six ticks.
    QTest::newRow("an address that is no byte") << "256"
                                                << "10"
                                                << "10" << PanOnOneTiltOnSix({}, {});
}

void PositionCommandsTest::anglesGoOutPanFirstTiltOnTheSixthTick() {
    QFETCH(QString, address);
    QFETCH(QString, pan);
    QFETCH(QString, tilt);
    QFETCH(QStringList, frames);
    Position p;
    p.fields.texts[CommandField::Address] = address;
    p.fields.texts[CommandField::PanAngle] = pan;
    p.fields.texts[CommandField::TiltAngle] = tilt;
    p.position.startSendingAngles();
    QCOMPARE(p.runTicks(&PositionCommands::angleTimerTick), frames);
    QVERIFY(!p.angleTimer.isActive());
    // Back at 0, so that the next pair starts again with pan.
    QCOMPARE(p.position.setAngleTickCount(), 0);
    // The address box is marked exactly when no pan frame came out, which in these rows happens
    // only for the address 256.
    QCOMPARE(p.commands.isMarked(CommandField::Address), frames.first().isEmpty());
}

void PositionCommandsTest::eachAngleIsReadWhenItsFrameIsBuilt() {
    Position p;
    p.position.startSendingAngles();
    p.position.angleTimerTick();
    QCOMPARE(p.link.take(), "FF 01 00 4B 17 70 D3"); // 60.00
    p.fields.texts[CommandField::TiltAngle] = QStringLiteral("90");
    // Five ticks are run before the link is read, so the comparison also fails if anything besides
    // the one tilt frame went out in between.
    for (int tick = 2; tick <= 6; ++tick)
        p.position.angleTimerTick();
    QCOMPARE(p.link.take(), "FF 01 00 4D 23 28 99"); // 90.00, typed meanwhile
}

void PositionCommandsTest::aBoxWithNoNumberIsMarkedUntilItHoldsOne() {
    Position p;
    // Attached before the first tick so that the mark set while building the pan frame is counted
    // too.
    QSignalSpy marks(&p.commands, &HeadCommands::markChanged);
    p.fields.texts[CommandField::PanAngle] = QStringLiteral("abc");
    p.position.startSendingAngles();
    // The tilt alone goes out; the pan box is marked, so that it does not
    // pass for both.
    QCOMPARE(p.runTicks(&PositionCommands::angleTimerTick),
             PanOnOneTiltOnSix({}, "FF 01 00 4D 17 70 D5"));
    QVERIFY(p.commands.isMarked(CommandField::PanAngle));
    QVERIFY(!p.commands.isMarked(CommandField::TiltAngle));

    // Typed on: still no number, still marked; a number, the mark goes.
    p.fields.texts[CommandField::PanAngle] = QStringLiteral("-");
    // A lone minus sign is what the box holds while a number is still being typed.
    p.position.checkAngle(CommandField::PanAngle);
    QVERIFY(p.commands.isMarked(CommandField::PanAngle));
    p.fields.texts[CommandField::PanAngle] = QStringLiteral("1.5");
    p.position.checkAngle(CommandField::PanAngle);
    QVERIFY(!p.commands.isMarked(CommandField::PanAngle));
    // One change when the pan frame could not be built and one when 1.5 was typed. The check of
    // "-" left the mark as it was and so must not signal.
    QCOMPARE(marks.count(), 2);
}

void PositionCommandsTest::queryAsksPanFirstTiltOnTheSixthTick() {
    Position p;
    p.position.startQueryingPosition();
    // The two data bytes are zero, as a query carries no angle; pan and tilt differ in the command
    // byte, 51 and 53, and in the sum that follows from it.
    QCOMPARE(p.runTicks(&PositionCommands::queryTimerTick),
             PanOnOneTiltOnSix("FF 01 00 51 00 00 52", "FF 01 00 53 00 00 54"));
    QVERIFY(!p.queryTimer.isActive());
    QCOMPARE(p.position.queryTickCount(), 0);
}

void PositionCommandsTest::anAngleOutOfRangeIsWarnedAndEmptied_data() {
    QTest::addColumn<bool>("pan");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: none
    const QString panRange = QStringLiteral("角度范围：0-360，请输入正确的角度");
    const QString tiltRange = QStringLiteral("角度范围：0-180，请输入正确的角度");
    // The limits themselves are allowed: 360 passes, while 360.01, a single hundredth more, is
    // refused.
    QTest::newRow("pan 360") << true << "360" << QString();
    QTest::newRow("pan 360.01") << true << "360.01" << panRange;
    QTest::newRow("pan below 0") << true << "-1" << panRange;
    QTest::newRow("tilt 180") << false << "180" << QString();
    QTest::newRow("tilt 181") << false << "181" << tiltRange;
    // Text that isn't a number yet is left alone here; a warning would empty the box under the
    // operator's hands.
    QTest::newRow("no number yet") << false << "-" << QString();
}

void PositionCommandsTest::anAngleOutOfRangeIsWarnedAndEmptied() {
    QFETCH(bool, pan);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Position p;
    const CommandField box = pan ? CommandField::PanAngle : CommandField::TiltAngle;
    QSignalSpy messages(&p.position, &PositionCommands::message);
    QSignalSpy rewritten(&p.position, &PositionCommands::fieldRewritten);
    p.fields.texts[box] = text;
    p.position.checkAngle(box);
    // Rows without a message must also leave the box untouched, so both signals are checked for
    // silence.
    if (message.isEmpty()) {
        QCOMPARE(messages.count(), 0);
        QCOMPARE(rewritten.count(), 0);
        return;
    }
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), message);
    // The box is emptied once the message is closed.
    QCOMPARE(rewritten.count(), 1);
    // The signal names the box to be rewritten and its new text. The empty text is compared in the
    // next line, and the box must be the one that was checked.
    QCOMPARE(rewritten.at(0).at(0).value<CommandField>(), box);
    QCOMPARE(rewritten.at(0).at(1).toString(), QString());
}

// No widgets are used, but starting a QTimer needs an event dispatcher, which the core application
// made here provides.
QTEST_GUILESS_MAIN(PositionCommandsTest)
#include "tst_positioncommands.moc"
