/*
 * Pins down how long RetryPauses waits after a failed attempt and after a brief link, for a spread
 * chosen by the test. Each row injects a fixed spread, so the pauses come out exact to the
 * millisecond. A separate test checks that the program's random source stays between -1 and 1.
 */
#include "link/retrypauses.h"

#include <QTest>

using namespace tarvelo;

class RetryPausesTest : public QObject {
    Q_OBJECT
private slots:
    void pausesAreVariedWithinTheirPart_data();
    void pausesAreVariedWithinTheirPart();
    void theProgramsOwnSpreadStaysInItsRange();
};

void RetryPausesTest::pausesAreVariedWithinTheirPart_data() {
    QTest::addColumn<double>("spread");
    QTest::addColumn<qint64>("afterFailedAttempt");
    QTest::addColumn<qint64>("afterBriefLink");
    QTest::newRow("unvaried") << 0.0 << qint64(2000) << qint64(30000);
    // A full spread is a tenth of the pause: 2000 + 200 and 30000 + 3000.
    QTest::newRow("lengthened most") << 1.0 << qint64(2200) << qint64(33000);
    QTest::newRow("lengthened a little") << 0.25 << qint64(2050) << qint64(30750);
    // A device that drops each link at once waits half a minute at least.
    QTest::newRow("shortened a little") << -0.25 << qint64(1950) << qint64(30750);
    QTest::newRow("shortened most") << -1.0 << qint64(1800) << qint64(33000);
    // -7 counts as -1, so both pauses equal those of the row above.
    QTest::newRow("a spread beyond its range is held to it")
        << -7.0 << qint64(1800) << qint64(33000);
}

void RetryPausesTest::pausesAreVariedWithinTheirPart() {
    QFETCH(double, spread);
    QFETCH(qint64, afterFailedAttempt);
    QFETCH(qint64, afterBriefLink);
    // The spread is passed in as a function, which keeps chance out of the expected values.
    RetryPauses pauses(RetryPauses::Limits{}, [spread] { return spread; });
    // However many attempts failed or links dropped before, in whatever
    // order: the pauses neither grow nor shrink.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QCOMPARE(pauses.afterBriefLink().count(), afterBriefLink);
        QCOMPARE(pauses.afterFailedAttempt().count(), afterFailedAttempt);
        QCOMPARE(pauses.afterBriefLink().count(), afterBriefLink);
    }
}

void RetryPausesTest::theProgramsOwnSpreadStaysInItsRange() {
    for (int i = 0; i < 100; ++i) {
        const double spread = RetryPauses::RandomSpread();
        QVERIFY2(spread >= -1.0 && spread <= 1.0, qPrintable(QString::number(spread)));
    }
}

QTEST_GUILESS_MAIN(RetryPausesTest)
#include "tst_retrypauses.moc"
