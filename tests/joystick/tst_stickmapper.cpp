// The stick's rules on their own: readings to motions, and which of them
// the stick asks for, on a clock the tests step by hand.

#include "joystick/stickmapper.h"
#include "protocol/frame.h"

#include <QTest>

using namespace tarvelo;

namespace {

constexpr SpeedLimits Fields{63, 63};
constexpr StickInput Centre{};
constexpr StickInput FullRight{AxisTravel, 0};
constexpr StickInput HalfRight{16384, 0};

// A mapper with the frames it gave and when, fed one reading at a time.
struct Stick {
    StickMapper mapper;
    QList<QPair<qint64, Motion>> sent;

    bool read(const StickInput &input, qint64 now, SpeedLimits limits = Fields) {
        const auto motion = mapper.reading(input, limits, now);
        if (motion)
            sent.append({now, *motion});
        return motion.has_value();
    }
    bool detach(qint64 now) {
        const auto motion = mapper.detach(now);
        if (motion)
            sent.append({now, *motion});
        return motion.has_value();
    }
    // Armed, as after a device came with its stick at rest.
    static Stick armed() {
        Stick stick;
        stick.mapper.attach();
        stick.mapper.reading(Centre, Fields, -1000);
        return stick;
    }
};

Motion Move(quint8 bits, quint8 pan, quint8 tilt) {
    return Motion{bits, pan, tilt};
}

} // namespace

Q_DECLARE_METATYPE(StickInput)
Q_DECLARE_METATYPE(Motion)

namespace QTest {
template<> char *toString(const Motion &m) {
    const QByteArray text = QByteArray::number(m.bits, 16) + " pan " + QByteArray::number(m.pan) +
                            " tilt " + QByteArray::number(m.tilt);
    return qstrdup(text.constData());
}
} // namespace QTest

class StickMapperTest : public QObject {
    Q_OBJECT
private slots:
    void readingAsksForItsMotion_data();
    void readingAsksForItsMotion();
    void frameOnlyWhenTheMotionChanges();
    void changesWithinTheGapWaitAndTheLatestGoesAfterIt();
    void heldBackMotionTellsWhenItMayGoAndNothingElseDoes();
    void sweepSendsAtMostOneFramePerGapAndEndsWithOneStop();
    void deviceThatComesOffCentreWaitsForTheCentre();
    void losingTheDeviceStopsAtOnceOnlyWhenTheHeadWasToldToMove();
};

void StickMapperTest::readingAsksForItsMotion_data() {
    QTest::addColumn<StickInput>("input");
    QTest::addColumn<int>("panLimit");
    QTest::addColumn<int>("tiltLimit");
    QTest::addColumn<Motion>("motion");

    const int edge = StickDeadZone;
    auto row = [](const char *tag, StickInput input, Motion motion, int pan = 63, int tilt = 63) {
        QTest::newRow(tag) << input << pan << tilt << motion;
    };
    row("centre", {}, {});
    row("dead-zone edge, right and down", {edge, -edge}, {});
    row("dead-zone edge, left and up", {-edge, edge}, {});
    row("just past the edge: slowest", {edge + 1, 0}, Move(DirRight, 0, 0));
    row("half right", {16384, 0}, Move(DirRight, 26, 0));
    row("full right", {AxisTravel, 0}, Move(DirRight, 63, 0));
    row("SDL's -32768 is full left", {-32768, 0}, Move(DirLeft, 63, 0));
    row("full up-left", {-AxisTravel, AxisTravel}, Move(DirLeft | DirUp, 63, 63));
    row("full down", {0, -AxisTravel}, Move(DirDown, 0, 63));
    row("pan alone while tilt rests in the dead zone", {AxisTravel, edge}, Move(DirRight, 63, 0));
    row("fields are the maxima", {16384, 16384}, Move(DirRight | DirUp, 16, 8), 40, 20);
    row("field 64 at full deflection", {0, AxisTravel}, Move(DirUp, 0, 64), 63, 64);
    row("field 00 moves at 0", {AxisTravel, 0}, Move(DirRight, 0, 0), 0, 0);
    row("D-pad wins over the stick", {-AxisTravel, 0, DirUp}, Move(DirUp, 0, 63));
    row("D-pad diagonal at the fields' speeds", {0, 0, DirDown | DirRight},
        Move(DirDown | DirRight, 40, 20), 40, 20);
    row("D-pad's opposite pair is dropped", {0, 0, DirLeft | DirRight | DirUp}, Move(DirUp, 0, 63));
    row("D-pad of opposites only leaves the stick", {AxisTravel, 0, DirUp | DirDown},
        Move(DirRight, 63, 0));
}

void StickMapperTest::readingAsksForItsMotion() {
    QFETCH(StickInput, input);
    QFETCH(int, panLimit);
    QFETCH(int, tiltLimit);
    QFETCH(Motion, motion);
    QCOMPARE(MotionFor(input, {quint8(panLimit), quint8(tiltLimit)}), motion);
}

void StickMapperTest::frameOnlyWhenTheMotionChanges() {
    Stick stick = Stick::armed();
    QVERIFY(stick.read(FullRight, 0));
    // Held, and trembling within one speed step.
    for (qint64 t = 100; t < 1000; t += 10)
        QVERIFY(!stick.read(t % 20 ? FullRight : StickInput{32700, 0}, t));
    // A new speed field is a new speed.
    QVERIFY(stick.read(FullRight, 1000, {40, 63}));
    QVERIFY(stick.read(HalfRight, 1100, {40, 63}));
    QCOMPARE(stick.sent.size(), 3);
    QCOMPARE(stick.sent.last().second, Move(DirRight, 16, 0));
}

void StickMapperTest::changesWithinTheGapWaitAndTheLatestGoesAfterIt() {
    Stick stick = Stick::armed();
    QVERIFY(stick.read(FullRight, 0));
    QVERIFY(!stick.read(HalfRight, 10));
    QVERIFY(!stick.read({8000, 0}, 20));
    QVERIFY(!stick.read({8000, 0}, StickFrameGapMs - 1));
    QVERIFY(stick.read({8000, 0}, StickFrameGapMs));
    QCOMPARE(stick.sent.last().second, Move(DirRight, 7, 0));

    // Back within the gap to what was sent: nothing is owed.
    QVERIFY(!stick.read(FullRight, 60));
    QVERIFY(!stick.read({8000, 0}, 70));
    QVERIFY(!stick.read({8000, 0}, 200));

    // The stop waits for the gap like any other frame, and comes once.
    QVERIFY(stick.read(FullRight, 300));
    QVERIFY(!stick.read(Centre, 310));
    QVERIFY(stick.read(Centre, 350));
    QCOMPARE(stick.sent.last().second, Motion{});
    for (qint64 t = 360; t < 1000; t += 10)
        QVERIFY(!stick.read(Centre, t));
    QCOMPARE(stick.sent.size(), 4);
}

void StickMapperTest::heldBackMotionTellsWhenItMayGoAndNothingElseDoes() {
    using Until = std::optional<qint64>;
    Stick stick = Stick::armed();
    QVERIFY(stick.read(FullRight, 100));
    QCOMPARE(stick.mapper.heldBackUntil(), Until());
    // Held back: it may go when the gap after the frame at 100 ends, not
    // when the next reading happens to come.
    QVERIFY(!stick.read(HalfRight, 110));
    QCOMPARE(stick.mapper.heldBackUntil(), Until(100 + StickFrameGapMs));
    QVERIFY(!stick.read({8000, 0}, 140));
    QCOMPARE(stick.mapper.heldBackUntil(), Until(100 + StickFrameGapMs));
    // The last reading offered again at that time goes out.
    QVERIFY(stick.read({8000, 0}, 100 + StickFrameGapMs));
    QCOMPARE(stick.mapper.heldBackUntil(), Until());

    // Back to what was sent within the gap: nothing is owed any more.
    QVERIFY(!stick.read(FullRight, 160));
    QVERIFY(stick.mapper.heldBackUntil().has_value());
    QVERIFY(!stick.read({8000, 0}, 170));
    QCOMPARE(stick.mapper.heldBackUntil(), Until());

    // Nor once the device is gone.
    QVERIFY(!stick.read(FullRight, 180));
    QVERIFY(stick.detach(190));
    QCOMPARE(stick.mapper.heldBackUntil(), Until());
}

void StickMapperTest::sweepSendsAtMostOneFramePerGapAndEndsWithOneStop() {
    Stick stick = Stick::armed();
    // One reading a millisecond: out to full over half a second, a moment
    // there, and back.
    qint64 t = 0;
    for (int step = 0; step <= 500; ++step, ++t)
        stick.read({step * AxisTravel / 500, 0}, t);
    for (int i = 0; i < 100; ++i, ++t)
        stick.read(FullRight, t);
    for (int step = 500; step >= 0; --step, ++t)
        stick.read({step * AxisTravel / 500, 0}, t);
    for (int i = 0; i < 100; ++i, ++t)
        stick.read(Centre, t);

    QVERIFY(stick.sent.size() >= 10);
    QVERIFY2(stick.sent.size() <= 1 + t / StickFrameGapMs, qPrintable(QString::number(t)));
    for (int i = 1; i < stick.sent.size(); ++i)
        QVERIFY(stick.sent[i].first - stick.sent[i - 1].first >= StickFrameGapMs);
    QCOMPARE(stick.sent.last().second, Motion{});
    for (int i = 0; i + 1 < stick.sent.size(); ++i)
        QCOMPARE(stick.sent[i].second.bits, quint8(DirRight));
    // Held long enough at full for the gap to pass: full speed went out.
    QVERIFY(std::any_of(stick.sent.cbegin(), stick.sent.cend(),
                        [](const auto &frame) { return frame.second.pan == 63; }));
}

void StickMapperTest::deviceThatComesOffCentreWaitsForTheCentre() {
    for (bool attached : {false, true}) {
        Stick stick;
        if (attached)
            stick.mapper.attach();
        QVERIFY(!stick.read(FullRight, 0));
        QVERIFY(!stick.read(HalfRight, 100));
        QVERIFY(!stick.read({0, 0, DirUp}, 200));
        QVERIFY(!stick.read(Centre, 300));
        QVERIFY(stick.read(HalfRight, 400));
    }

    // A device that comes again is a new device.
    Stick stick = Stick::armed();
    QVERIFY(stick.read(FullRight, 0));
    QVERIFY(stick.detach(10));
    stick.mapper.attach();
    QVERIFY(!stick.read(FullRight, 100));
    QVERIFY(!stick.read(Centre, 200));
    QVERIFY(stick.read(FullRight, 300));
}

void StickMapperTest::losingTheDeviceStopsAtOnceOnlyWhenTheHeadWasToldToMove() {
    Stick moving = Stick::armed();
    QVERIFY(moving.read(FullRight, 0));
    QVERIFY(moving.detach(1));
    QCOMPARE(moving.sent.last(), qMakePair(qint64(1), Motion{}));
    QVERIFY(!moving.detach(100));

    Stick stopped = Stick::armed();
    QVERIFY(stopped.read(FullRight, 0));
    QVERIFY(stopped.read(Centre, 60));
    QVERIFY(!stopped.detach(70));

    // The stop went out; a move the gap still held never did.
    Stick held = Stick::armed();
    QVERIFY(held.read(FullRight, 0));
    QVERIFY(held.read(Centre, 60));
    QVERIFY(!held.read(FullRight, 70));
    QVERIFY(!held.detach(80));

    Stick idle = Stick::armed();
    QVERIFY(!idle.detach(0));
}

QTEST_GUILESS_MAIN(StickMapperTest)
#include "tst_stickmapper.moc"
