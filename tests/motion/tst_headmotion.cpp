// The one owner of the head's motion on its own: the pad, the keys and the
// stick hold the head, the latest drives, and what goes out when one lets go,
// when cruise runs, when the program lets go of the link and when the device
// number changes.

#include "commandfixture.h"
#include "directionletters.h"
#include "padframes.h"

#include "motion/headmotion.h"

#include <QTest>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

// One frame in short: "U63" (up at tilt speed 63), "UR20,10" (pan 20, tilt
// 10), "stop", "cruise"; "@02" when it is not for address 01.
QString Describe(const QByteArray &bytes) {
    // The cast keeps bytes from 80 hex up positive; a plain char may be signed, and FF would then
    // read as -1.
    const auto byte = [&bytes](int i) { return quint8(bytes[i]); };
    Frame frame;
    // Seven bytes are copied without a length check, so the caller has to pass a whole frame.
    std::copy_n(bytes.begin(), 7, frame.begin());
    QString text;
    // The cruise frame is rebuilt with the address of the frame under test, so cruise is
    // recognised for any device number; the suffix at the end tells which one it was.
    if (IsStopFrame(frame)) {
        text = QStringLiteral("stop");
    } else if (frame == CruiseStartFrame(frame[1])) {
        text = QStringLiteral("cruise");
    } else if (IsMoveFrame(frame)) {
        // A speed is listed only when its axis has a direction bit, pan before tilt. So "U63"
        // holds a tilt speed and "R32" a pan speed, and a speed byte on an axis that does not move
        // stays hidden.
        QStringList speeds;
        if (byte(3) & DirPan)
            speeds << QString::number(byte(4));
        if (byte(3) & DirTilt)
            speeds << QString::number(byte(5));
        text = LettersOf(byte(3)) + speeds.join(u',');
    } else {
        // A frame of no known kind is shown as hex, so a row that meets one fails with its bytes
        // in the message.
        text = QString::fromLatin1(bytes.toHex(' '));
    }
    if (byte(1) != 1)
        text += QStringLiteral("@%1").arg(byte(1), 2, 10, QLatin1Char('0'));
    return text;
}

// The owner as the window has it, on the commands and their transmit path.
struct Head : CommandFixture {
    // Built on the commands of the base class, which exist before this member and are destroyed
    // after it.
    HeadMotion motion{commands};
    QList<FrameOrigin> origins;

    Head() {
        // Only frames that really went out are noted; any other outcome leaves the list as it is.
        // The observer captures this, so a Head has to stay where it was built.
        transmitter.addObserver([this](const Frame &, FrameOrigin origin, SendOutcome outcome) {
            if (outcome == SendOutcome::Sent)
                origins << origin;
        });
    }

    // "pad:U" "pad:-" "key1:UL" "key1:-" "keys:-" "stick:R32" "stick:UL40,20"
    // "stick:-" "cruise" "stop" "stoptrack" "addr:02" "pan:6x" "link:down"
    // "link:up" "link:refuses" "link:takes".
    void step(QStringView step) {
        // Without a colon indexOf gives -1, and the part taken is then the whole step. The order
        // of the tests below matters: "keys:-" comes before the "key" prefix, and "link:refuses"
        // and "link:takes" before the general "link:", which would read both as link down.
        const QStringView what = step.mid(step.indexOf(u':') + 1);
        if (step.startsWith(u"pad:"))
            what == u"-" ? motion.padLetGo() : motion.padHeld(BitsOf(what));
        else if (step == u"keys:-")
            motion.keysLetGo();
        else if (step.startsWith(u"key"))
            what == u"-" ? motion.keyReleased(step.mid(3, 1).toUInt())
                         : motion.keyPressed(step.mid(3, 1).toUInt(), BitsOf(what));
        else if (step.startsWith(u"stick:"))
            stick(what);
        else if (step == u"cruise")
            commands.toggleCruise();
        else if (step == u"stop")
            motion.stopIfMoving();
        else if (step == u"stoptrack")
            commands.sendWithAddress(StopFrame);
        else if (step.startsWith(u"addr:"))
            setField(CommandField::Address, what.toString());
        else if (step.startsWith(u"pan:"))
            setField(CommandField::PanSpeed, what.toString());
        else if (step == u"link:refuses" || step == u"link:takes")
            link.refuses = what == u"refuses";
        else if (step.startsWith(u"link:"))
            link.up = what == u"up";
        else
            QFAIL(qPrintable(QStringLiteral("no such step: ") + step.toString()));
    }

    void stick(QStringView what) {
        if (what == u"-")
            return motion.stickMoved(0, 0, 0);
        // Splits the letters from the speeds: "UL40,20" stops at index 2, leaving "UL" for the
        // bits and "40,20" for the numbers.
        qsizetype digits = 0;
        while (digits < what.size() && what[digits].isLetter())
            ++digits;
        const quint8 bits = BitsOf(what.first(digits));
        const QList<QStringView> speeds = what.mid(digits).split(u',');
        quint8 pan = 0;
        quint8 tilt = 0;
        // Speeds are handed out in order to the axes that move. "UR40,30" gives pan 40 and tilt
        // 30, while "U20" skips pan, so its first number becomes the tilt. A speed left out counts
        // as 0.
        qsizetype next = 0;
        if (bits & DirPan)
            pan = quint8(speeds.value(next++).toUInt());
        if (bits & DirTilt)
            tilt = quint8(speeds.value(next).toUInt());
        motion.stickMoved(bits, pan, tilt);
    }

    // The frames written since the last call, in short, "." for none.
    QString frames() {
        QStringList texts;
        for (const QByteArray &frame : Frames(link.take()))
            texts << Describe(frame);
        return texts.isEmpty() ? QStringLiteral(".") : texts.join(u' ');
    }
};

} // namespace

// Each run builds its own Head, so no hold, link state or device number carries over from one row
// or test to the next.
class HeadMotionTest : public QObject {
    Q_OBJECT
private slots:
    void theLatestSourceDrivesAndOneStillHeldTakesOver_data();
    void theLatestSourceDrivesAndOneStillHeldTakesOver();
    void framesCarryTheOriginOfTheSourceThatCausedThem();
    void padShowsTheDirectionThePadOrTheKeysDrive();
};

void HeadMotionTest::theLatestSourceDrivesAndOneStillHeldTakesOver_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("frames"); // after each step, "|" between steps

    const auto row = [](const char *name, const char *steps, const char *frames) {
        QTest::newRow(name) << QString::fromUtf8(steps) << QString::fromUtf8(frames);
    };
    // The pad and the keys pass only direction bits, and their movements go out at 63 here; the
    // stick brings its own speeds.
    row("the pad alone: one movement, one stop", "pad:U pad:-", "U63 | stop");
    row("a click on up while the stick holds right: the stick drives again",
        "stick:R32 pad:U pad:- stick:-", "R32 | U63 | R32 | stop");
    row("the stick taking hold while the pad holds: the stick drives, then the pad",
        "pad:L stick:U20 stick:- pad:-", "L63 | U20 | L63 | stop");
    row("the mouse taking over from the keys, and the keys again after it",
        "key1:L pad:U pad:- key1:-", "L63 | U63 | L63 | stop");
    row("keys pressed while the mouse holds drive, and the mouse after them",
        "pad:U key1:L key1:- pad:-", "U63 | L63 | U63 | stop");
    // The keys add up on their own: L with U gives UL, and without key 1 only U is left. When key
    // 2 comes up the pad takes over, and its U63 is sent although the head already moves that way.
    row("a second key turns the keys' hold diagonal and drives again",
        "key1:L pad:U key2:U key1:- key2:- pad:-", "L63 | U63 | UL63,63 | U63 | U63 | stop");
    row("a source that does not drive lets go: nothing", "stick:R32 pad:U stick:- pad:-",
        "R32 | U63 | . | stop");
    // A source that does not drive still has its latest movement kept: R10 and UR40,30 send
    // nothing under the pad, and the last one goes out when the pad lets go.
    row("the stick moving under the pad: its latest movement goes out after it",
        "stick:R32 pad:D stick:R10 stick:UR40,30 pad:-", "R32 | D63 | . | . | UR40,30");
    // Both keys go in one step, so no U63 or R63 comes between UR63,63 and the stick's movement.
    row("keys let go at once while the stick holds", "stick:L64 key1:U key2:R keys:-",
        "L64 | U63 | UR63,63 | L64");
    row("every press of the pad sends its movement", "pad:U pad:U pad:-", "U63 | U63 | stop");
    // A release of the pad sends a stop even when nothing was held, unlike a second release of a
    // key in the next row.
    row("a lone release of the pad stops, unless another source drives",
        "pad:- stick:R20 pad:- stick:-", "stop | R20 | . | stop");
    row("a key let go twice sends one stop", "key1:U key1:- key1:- keys:-", "U63 | stop | . | .");

    // After cruise starts, the stick's R20 belongs to a hold from before it and is ignored. Once
    // the stick has been centred and cruise is off, a new R32 drives again.
    row("cruise takes over without a stop; what was held waits to let go",
        "link:up stick:R32 cruise stick:R20 stick:- cruise stick:R32",
        ". | R32 | cruise | . | . | stop | R32");
    row("cruise cancelled while the stick is held: it waits for the centre",
        "stick:R32 cruise cruise stick:R20 stick:- stick:R10", "R32 | cruise | stop | . | . | R10");
    // Not even a let-go sends anything here, as a stop is the frame that ends cruise in the rows
    // above.
    row("nothing drives while cruise runs", "cruise pad:U pad:- key1:L key1:- stick:U10 stick:-",
        "cruise | . | . | . | . | . | .");

    // One stop covers both holds. The stick's R30 right after it is still the old hold; only after
    // the centre does the same step drive.
    row("the program lets go of the link: one stop, and the holds wait",
        "pad:U stick:R20 stop pad:- stick:R30 stick:- stick:R30",
        "U63 | R20 | stop | . | . | . | R30");
    row("nothing moving, nothing to stop", "pad:U pad:- stop", "U63 | stop | .");
    // The link coming back sends nothing by itself. The head still counts as moving because its
    // stop never went out, so the later stop sends one, unlike in the row above.
    row("a stop lost with the link goes out when the program stops what may move",
        "pad:U link:down pad:- link:up stop", "U63 | . | . | . | stop");
    row("a stop the link did not take leaves the head to be stopped again",
        "pad:U link:refuses pad:- link:takes stop", "U63 | . | . | . | stop");
    // This stop goes through the commands, not through the motion, yet the motion must learn of
    // it; otherwise the next two steps would send stops again.
    row("a stop from 停止巡迹 counts as the head stopped", "key1:U stoptrack stop key1:-",
        "U63 | stop | . | .");

    // The movement went to 01, so a stop to 02 alone would leave that head turning. Both get one,
    // the new number first.
    row("the device number changed under a movement: a let-go stops both", "pad:U addr:02 pad:-",
        "U63 | . | stop@02 stop");
    // Key 1 is still down, so key 2 makes it UL. The stop for 01 has to go out before the movement
    // for 02.
    row("the device number changed under a movement: the next movement stops the old",
        "key1:U addr:02 key2:L", "U63 | . | stop UL63,63@02");
    row("a device number that is no byte: the stop goes where the head moved",
        "stick:R32 addr:0x stick:-", "R32 | . | stop");
    // The stick carries its own 40, but a pan field that cannot be read still stops the head. Once
    // the field is a byte again the next stick movement drives, with no centring needed in
    // between.
    row("a speed that is no byte stops the movement it would change",
        "stick:R32 pan:6x stick:R40 stick:L40 pan:63 stick:L50", "R32 | . | stop | . | . | L50");
}

void HeadMotionTest::theLatestSourceDrivesAndOneStillHeldTakesOver() {
    QFETCH(QString, steps);
    QFETCH(QString, frames);
    Head head;
    QStringList seen;
    for (const QString &step : steps.split(u' ')) {
        // The frames are taken after every step, so each part holds only what that step sent.
        head.step(step);
        seen << head.frames();
    }
    QCOMPARE(seen.join(QStringLiteral(" | ")), frames);
}

// Each of the six steps sends exactly one frame, so the origins line up with the steps. The pad,
// the keys and the program's stop share one origin; only the stick has its own.
void HeadMotionTest::framesCarryTheOriginOfTheSourceThatCausedThem() {
    Head head;
    for (const char *step : {"stick:R32", "key1:U", "key1:-", "stick:-", "pad:D", "stop"})
        head.step(QString::fromLatin1(step));
    using O = FrameOrigin;
    // The stick's movement, the keys', the stick's again when the keys let
    // go, the stick's stop, the pad's movement, the program's stop.
    QCOMPARE(head.origins, (QList<O>{O::Joystick, O::Operator, O::Joystick, O::Joystick,
                                     O::Operator, O::Operator}));
}

// Eight steps give seven changes: the last release comes under cruise, when nothing is shown
// already. While the stick drives 0 is shown, and as it lets go the pad's direction returns, then
// the keys'.
void HeadMotionTest::padShowsTheDirectionThePadOrTheKeysDrive() {
    Head head;
    QList<quint8> shown;
    QObject::connect(&head.motion, &HeadMotion::padShowsChanged,
                     [&shown](quint8 bits) { shown << bits; });
    for (const char *step :
         {"key1:L", "pad:U", "stick:R20", "stick:-", "pad:-", "key2:U", "cruise", "key1:-"})
        head.step(QString::fromLatin1(step));
    QCOMPARE(shown, (QList<quint8>{DirLeft, DirUp, 0, DirUp, DirLeft, DirUp | DirLeft, 0}));
    QCOMPARE(head.motion.padShows(), quint8(0));
    // Key 2 was never released, but cruise took the drive from the keys, so a key that is down
    // does not make them the driver.
    QCOMPARE(head.motion.driver(), std::nullopt);
}

// The steps call the motion directly and no window is involved, so an application object without a
// GUI is enough.
QTEST_GUILESS_MAIN(HeadMotionTest)
#include "tst_headmotion.moc"
