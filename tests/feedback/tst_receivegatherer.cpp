#include "feedback/receivegatherer.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarvelo;

namespace {

// Long enough that the timer never fires by itself during a test: the
// tests step it by calling tick() and only look at whether it is active.
constexpr int NeverDuringATest = 24 * 60 * 60 * 1000;

// What the read saw when it ran, to show the order of resets and reads.
struct Sent {
    QString frame;
    int tick;
    int countThen;
    bool runningThen;
};

} // namespace

class ReceiveGathererTest : public QObject {
    Q_OBJECT
private slots:
    void init();

    void gathererReadsOnTheThirdTick();
    void notificationDuringGatheringDoesNotRestartTheCount();
    void gathererIsReadyForTheNextChunkAfterARead();
    void timerRunsOnceForTheTicksUpToTheRead();

private:
    QTimer m_timer;
    int m_tick = 0;
    QList<Sent> m_sent;
};

void ReceiveGathererTest::init() {
    m_timer.stop();
    m_timer.setInterval(NeverDuringATest);
    m_tick = 0;
    m_sent.clear();
}

void ReceiveGathererTest::gathererReadsOnTheThirdTick() {
    ReceiveGatherer *self = nullptr;
    ReceiveGatherer gatherer(m_timer, [&] {
        m_sent.append({"read", m_tick, self->count(), self->gathering()});
    });
    self = &gatherer;
    gatherer.dataReceived();
    QVERIFY(gatherer.gathering());
    for (m_tick = 1; m_tick <= 3; ++m_tick) {
        gatherer.tick();
        QCOMPARE(m_sent.size(), m_tick < 3 ? 0 : 1);
    }
    // Counter and timer were reset before the read was asked for.
    QCOMPARE(m_sent[0].countThen, 0);
    QCOMPARE(m_sent[0].runningThen, false);
    QVERIFY(!gatherer.gathering());
}

void ReceiveGathererTest::notificationDuringGatheringDoesNotRestartTheCount() {
    int reads = 0;
    ReceiveGatherer gatherer(m_timer, [&] { ++reads; });
    gatherer.dataReceived();
    gatherer.tick();
    gatherer.dataReceived();
    gatherer.tick();
    gatherer.dataReceived();
    QCOMPARE(reads, 0);
    gatherer.tick();
    QCOMPARE(reads, 1);
    QCOMPARE(gatherer.count(), 0);
}

void ReceiveGathererTest::gathererIsReadyForTheNextChunkAfterARead() {
    int reads = 0;
    ReceiveGatherer gatherer(m_timer, [&] { ++reads; });
    for (int chunk = 1; chunk <= 2; ++chunk) {
        gatherer.dataReceived();
        for (int i = 0; i < 3; ++i)
            gatherer.tick();
        QCOMPARE(reads, chunk);
        QVERIFY(!gatherer.gathering());
    }
}

// The ticks before the read change nothing but the count: the timer runs
// once, three ticks long, and is a tick long again afterwards.
void ReceiveGathererTest::timerRunsOnceForTheTicksUpToTheRead() {
    int reads = 0;
    m_timer.setInterval(10);
    ReceiveGatherer gatherer(m_timer, [&] { ++reads; });
    connect(&m_timer, &QTimer::timeout, &gatherer, &ReceiveGatherer::readTickDue);
    QSignalSpy timeouts(&m_timer, &QTimer::timeout);
    for (int chunk = 1; chunk <= 2; ++chunk) {
        gatherer.dataReceived();
        QCOMPARE(m_timer.interval(), 3 * 10);
        QTRY_COMPARE(reads, chunk);
        QCOMPARE(timeouts.count(), chunk);
        QCOMPARE(m_timer.interval(), 10);
        QVERIFY(!gatherer.gathering());
        QCOMPARE(gatherer.count(), 0);
    }
}

QTEST_GUILESS_MAIN(ReceiveGathererTest)
#include "tst_receivegatherer.moc"
