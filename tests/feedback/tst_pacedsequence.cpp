/*
 * Steps a PacedSequence by hand and watches its two callbacks: the first runs on tick one, the
 * second on tick six, and the sequence is then idle with its count at zero. The tests share one
 * timer and one list of recorded sends, which init() puts back before each of them. Only the last
 * test lets the timer itself call tick().
 */
#include "feedback/pacedsequence.h"

#include <QTest>

using namespace tarvelo;

namespace {

// Long enough that the timer never fires by itself during a test: the
// tests step it by calling tick() and only look at whether it is active.
constexpr int NeverDuringATest = 24 * 60 * 60 * 1000;

// What each callback saw when it ran, to show the order of resets and sends.
struct Sent {
    QString frame;
    int tick;
    int countThen;
    bool runningThen;
};

} // namespace

class PacedSequenceTest : public QObject {
    Q_OBJECT
private slots:
    void init();

    void firstFrameOnTickOneAndSecondOnTickSix();
    void counterAndTimerAreResetBeforeTheSecondFrame();
    void startsWhileRunningSendOnePair();
    void sequenceRunsAgainAfterItEnded();
    void runningTimerDrivesTheSequence();

private:
    QTimer m_timer;
    int m_tick = 0;
    QList<Sent> m_sent;
};

// Qt Test calls this before each test function on the same object, so a short interval or old
// entries cannot carry over.
void PacedSequenceTest::init() {
    m_timer.stop();
    m_timer.setInterval(NeverDuringATest);
    m_tick = 0;
    m_sent.clear();
}

void PacedSequenceTest::firstFrameOnTickOneAndSecondOnTickSix() {
    PacedSequence sequence(
        m_timer,
        [&] {
            // The last two fields are fillers here; this test looks only at the name and the tick.
            m_sent.append({"pan", m_tick, 0, false});
        },
        [&] {
            m_sent.append({"tilt", m_tick, 0, false});
        });
    sequence.start();
    QVERIFY(sequence.running());
    // The member is the loop variable, so the callbacks record the tick they run in.
    for (m_tick = 1; m_tick <= 6; ++m_tick) {
        sequence.tick();
        QCOMPARE(m_sent.size(), m_tick < 6 ? 1 : 2);
    }
    QCOMPARE(m_sent[0].frame, QStringLiteral("pan"));
    QCOMPARE(m_sent[0].tick, 1);
    QCOMPARE(m_sent[1].frame, QStringLiteral("tilt"));
    QCOMPARE(m_sent[1].tick, 6);
    QVERIFY(!sequence.running());
    QCOMPARE(sequence.count(), 0);
}

void PacedSequenceTest::counterAndTimerAreResetBeforeTheSecondFrame() {
    // The callback needs the sequence it is being built into. It captures this pointer by
    // reference, so setting it after construction but before the first tick is enough.
    PacedSequence *self = nullptr;
    PacedSequence sequence(
        m_timer, [] {},
        [&] {
            m_sent.append({"tilt", 6, self->count(), self->running()});
        });
    self = &sequence;
    sequence.start();
    for (int i = 0; i < 6; ++i)
        sequence.tick();
    QCOMPARE(m_sent.size(), 1);
    QCOMPARE(m_sent[0].countThen, 0);
    QCOMPARE(m_sent[0].runningThen, false);
}

void PacedSequenceTest::startsWhileRunningSendOnePair() {
    int firsts = 0;
    int seconds = 0;
    PacedSequence sequence(
        m_timer, [&] { ++firsts; }, [&] { ++seconds; });
    sequence.start();
    sequence.tick();
    sequence.start();
    sequence.tick();
    sequence.start();
    // Three starts and two ticks leave the count at 2, so a repeated start neither resets nor
    // advances it; four more ticks reach the sixth.
    QCOMPARE(sequence.count(), 2);
    for (int i = 0; i < 4; ++i)
        sequence.tick();
    QCOMPARE(firsts, 1);
    QCOMPARE(seconds, 1);
    QVERIFY(!sequence.running());
}

void PacedSequenceTest::sequenceRunsAgainAfterItEnded() {
    int firsts = 0;
    int seconds = 0;
    PacedSequence sequence(
        m_timer, [&] { ++firsts; }, [&] { ++seconds; });
    for (int round = 1; round <= 2; ++round) {
        sequence.start();
        sequence.tick();
        QCOMPARE(firsts, round);
        for (int i = 0; i < 5; ++i)
            sequence.tick();
        QCOMPARE(seconds, round);
    }
}

void PacedSequenceTest::runningTimerDrivesTheSequence() {
    int seconds = 0;
    // A zero interval fires on each pass of the event loop, which QTRY_VERIFY keeps running until
    // the condition holds or its timeout ends.
    m_timer.setInterval(0);
    PacedSequence sequence(
        m_timer, [] {}, [&] { ++seconds; });
    connect(&m_timer, &QTimer::timeout, &sequence, &PacedSequence::tick);
    sequence.start();
    QTRY_VERIFY(!sequence.running());
    QCOMPARE(seconds, 1);
}

QTEST_GUILESS_MAIN(PacedSequenceTest)
#include "tst_pacedsequence.moc"
