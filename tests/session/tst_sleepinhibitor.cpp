// The block on sleep as logind gives it: asked of a stand-in logind on a
// private bus, held as one file descriptor however often it is asked for,
// closed when it is no longer wanted, also when that comes before logind's
// answer; and nothing held, with logind's words, where there is none.

#include "standinlogind.h"

#include "session/sleepinhibitor.h"

#include <QDBusConnectionInterface>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace tarvelo;
using namespace tarvelo::testing;

namespace {

const QString Reason = QStringLiteral("定时任务等待执行");

} // namespace

class SleepInhibitorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void oneHoldIsTakenWhileWantedAndClosedWhenNot();
    void anAnswerThatComesAfterTheWishChangedHoldsOnlyIfStillWanted_data();
    void anAnswerThatComesAfterTheWishChangedHoldsOnlyIfStillWanted();
    void theHoldGoesWithTheInhibitor();
    void withoutAHoldFromLogindNothingIsHeldAndItSaysWhy_data();
    void withoutAHoldFromLogindNothingIsHeldAndItSaysWhy();
    void theBusIsConnectedOnlyOnceAHoldIsWanted();

private:
    std::unique_ptr<PrivateBus> m_bus;
};

void SleepInhibitorTest::initTestCase() {
    m_bus = std::make_unique<PrivateBus>();
    // A failure here makes QtTest skip all the test functions, so they use m_bus without checking
    // it.
    QVERIFY2(m_bus->isRunning(), "dbus-daemon (Debian's dbus-daemon) did not start");
}

void SleepInhibitorTest::oneHoldIsTakenWhileWantedAndClosedWhenNot() {
    StandInLogind logind(m_bus->address);
    QVERIFY(logind.registered);
    const auto inhibitor = SleepInhibitor::ForThisSystem(Reason, m_bus->address);
    QSignalSpy held(inhibitor.get(), &SleepInhibitor::held);
    QSignalSpy released(inhibitor.get(), &SleepInhibitor::released);

    inhibitor->setWanted(true);
    inhibitor->setWanted(true); // before the answer
    QTRY_COMPARE(held.count(), 1);
    inhibitor->setWanted(true); // and after it
    // Leaves time for a wrongly sent second call to arrive; without the wait the count of 1 could
    // be read too early.
    QTest::qWait(100);
    QVERIFY(inhibitor->isHeld());
    QCOMPARE(logind.calls.size(), 1);
    // In the order of logind's Inhibit: what, who, why, mode.
    QCOMPARE(logind.calls[0].arguments,
             (QStringList{QStringLiteral("sleep"), QStringLiteral("Tarvelo"), Reason,
                          QStringLiteral("block")}));
    QCOMPARE(logind.openHolds(), 1);

    // Let go at once, not at the next turn of the event loop.
    inhibitor->setWanted(false);
    QCOMPARE(logind.openHolds(), 0);
    QVERIFY(!inhibitor->isHeld());
    QCOMPARE(released.count(), 1);
    inhibitor->setWanted(false);
    // Letting go with nothing held must not announce a second release.
    QCOMPARE(released.count(), 1);

    // Wanted again: a new hold.
    inhibitor->setWanted(true);
    // The spy and the call list keep counting from the start of the test: two holds taken, two
    // calls, but only one open, as the first was closed.
    QTRY_COMPARE(held.count(), 2);
    QCOMPARE(logind.calls.size(), 2);
    QCOMPARE(logind.openHolds(), 1);
}

void SleepInhibitorTest::anAnswerThatComesAfterTheWishChangedHoldsOnlyIfStillWanted_data() {
    // The wishes that follow a first setWanted(true) while its answer is outstanding; the last one
    // decides.
    QTest::addColumn<QList<bool>>("wishesBeforeTheAnswer");
    QTest::addColumn<bool>("heldAfter");
    QTest::newRow("let go before the answer") << QList<bool>{false} << false;
    QTest::newRow("let go and wanted again") << QList<bool>{false, true} << true;
}

void SleepInhibitorTest::anAnswerThatComesAfterTheWishChangedHoldsOnlyIfStillWanted() {
    QFETCH(QList<bool>, wishesBeforeTheAnswer);
    QFETCH(bool, heldAfter);
    StandInLogind logind(m_bus->address, StandInLogind::Answer::Later);
    QVERIFY(logind.registered);
    const auto inhibitor = SleepInhibitor::ForThisSystem(Reason, m_bus->address);
    QSignalSpy held(inhibitor.get(), &SleepInhibitor::held);

    inhibitor->setWanted(true);
    QTRY_COMPARE(logind.calls.size(), 1);
    for (const bool wanted : wishesBeforeTheAnswer)
        inhibitor->setWanted(wanted);
    logind.answerNow();

    QTRY_COMPARE(logind.openHolds(), heldAfter ? 1 : 0);
    QTRY_COMPARE(inhibitor->isHeld(), heldAfter);
    // And so it stays.
    QTest::qWait(100);
    // In the row that lets go, isHeld() is false even before the answer is dealt with, so a second
    // look after the wait is needed to catch a hold taken late.
    QCOMPARE(logind.openHolds(), heldAfter ? 1 : 0);
    QCOMPARE(inhibitor->isHeld(), heldAfter);
    // An answer nobody wants any more must not be announced as held.
    QCOMPARE(held.count(), heldAfter ? 1 : 0);
    // One question was enough.
    QCOMPARE(logind.calls.size(), 1);
}

void SleepInhibitorTest::theHoldGoesWithTheInhibitor() {
    StandInLogind logind(m_bus->address);
    auto inhibitor = SleepInhibitor::ForThisSystem(Reason, m_bus->address);
    inhibitor->setWanted(true);
    // Without a hold first, the count of 0 below would prove nothing.
    QTRY_VERIFY(inhibitor->isHeld());
    // No setWanted(false) before it: the destructor itself has to close the descriptor.
    inhibitor.reset();
    QCOMPARE(logind.openHolds(), 0);
}

void SleepInhibitorTest::withoutAHoldFromLogindNothingIsHeldAndItSaysWhy_data() {
    QTest::addColumn<bool>("logindThere");
    QTest::addColumn<bool>("busThere");
    QTest::newRow("no logind on the bus") << false << true;
    QTest::newRow("logind says no") << true << true;
    QTest::newRow("no bus") << false << false;
}

void SleepInhibitorTest::withoutAHoldFromLogindNothingIsHeldAndItSaysWhy() {
    QFETCH(bool, logindThere);
    QFETCH(bool, busThere);
    std::unique_ptr<StandInLogind> logind;
    if (logindThere)
        logind = std::make_unique<StandInLogind>(m_bus->address, StandInLogind::Answer::Refuse);
    // Nothing listens at this path, so connecting itself fails and the refusal comes without a
    // question to logind.
    const QString address =
        busThere ? m_bus->address : QStringLiteral("unix:path=/nonexistent/tarvelo-test-bus");
    const auto inhibitor = SleepInhibitor::ForThisSystem(Reason, address);
    QSignalSpy refused(inhibitor.get(), &SleepInhibitor::refused);
    QSignalSpy held(inhibitor.get(), &SleepInhibitor::held);
    QSignalSpy released(inhibitor.get(), &SleepInhibitor::released);

    // Asked again each time it is wanted again; nothing else happens.
    for (int time = 1; time <= 2; ++time) {
        inhibitor->setWanted(true);
        // Exactly one refusal for each wish: 1 in the first round, 2 in the second. The
        // setWanted(false) at the end of a round makes the next true a new wish.
        QTRY_COMPARE(refused.count(), time);
        // Only asked not to be empty, as the words differ between a missing bus, a missing service
        // and a refusal.
        QVERIFY(!refused.last().at(0).toString().isEmpty());
        QVERIFY(!inhibitor->isHeld());
        inhibitor->setWanted(false);
    }
    QCOMPARE(held.count(), 0);
    // The rounds end with setWanted(false), but with no hold taken there is nothing to release.
    QCOMPARE(released.count(), 0);
    if (logind)
        QCOMPARE(logind->calls.size(), 2);
}

// A run in which no row is armed keeps no D-Bus connection (nor its
// thread): the inhibitor connects when the hold is first wanted.
void SleepInhibitorTest::theBusIsConnectedOnlyOnceAHoldIsWanted() {
    StandInLogind logind(m_bus->address);
    const QString observerName = QStringLiteral("connection-counter");
    QDBusConnection observer = QDBusConnection::connectToBus(m_bus->address, observerName);
    // The bus gives each connection one unique name that begins with a colon, such as :1.5, so
    // counting these counts connections; well-known names are left out.
    const auto clients = [&observer] {
        return observer.interface()->registeredServiceNames().value().filter(
            QRegularExpression(QStringLiteral("^:")));
    };
    const qsizetype before = clients().size();
    const auto inhibitor = SleepInhibitor::ForThisSystem(Reason, m_bus->address);
    inhibitor->setWanted(false);
    QCOMPARE(clients().size(), before);
    QSignalSpy held(inhibitor.get(), &SleepInhibitor::held);
    inhibitor->setWanted(true);
    QTRY_COMPARE(held.count(), 1);
    QCOMPARE(clients().size(), before + 1);
    // Qt keeps a named connection registered after the variable is gone, so it is dropped by name.
    QDBusConnection::disconnectFromBus(observerName);
}

QTEST_GUILESS_MAIN(SleepInhibitorTest)
#include "tst_sleepinhibitor.moc"
