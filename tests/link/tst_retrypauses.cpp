#include "link/retrypauses.h"

#include <QTest>

#include <vector>

using namespace tarvelo;
using Pauses = std::vector<qint64>;

Q_DECLARE_METATYPE(Pauses)

class RetryPausesTest : public QObject {
    Q_OBJECT
private slots:
    void pausesAreVariedWithinTheirPart_data();
    void pausesAreVariedWithinTheirPart();
    void aLinkThatHeldStartsTheBriefLinksPausesAgain();
    void theProgramsOwnSpreadStaysInItsRange();
};

void RetryPausesTest::pausesAreVariedWithinTheirPart_data() {
    QTest::addColumn<double>("spread");
    QTest::addColumn<qint64>("afterFailedAttempt");
    QTest::addColumn<Pauses>("afterBriefLinks");
    QTest::newRow("unvaried") << 0.0 << qint64(2000)
                              << Pauses{1000, 2000, 4000, 8000, 16000, 30000, 30000};
    QTest::newRow("lengthened most")
        << 1.0 << qint64(2200) << Pauses{1100, 2200, 4400, 8800, 17600, 33000, 33000};
    // Once they have grown, a device that drops each link at once waits
    // half a minute at least.
    QTest::newRow("shortened most")
        << -1.0 << qint64(1800) << Pauses{1100, 2200, 4400, 8800, 17600, 33000, 33000};
    QTest::newRow("a spread beyond its range is held to it")
        << -7.0 << qint64(1800) << Pauses{1100, 2200, 4400, 8800, 17600, 33000, 33000};
}

void RetryPausesTest::pausesAreVariedWithinTheirPart() {
    QFETCH(double, spread);
    QFETCH(qint64, afterFailedAttempt);
    QFETCH(Pauses, afterBriefLinks);
    RetryPauses pauses(RetryPauses::Limits{}, [spread] { return spread; });
    // However many attempts failed before: the pauses do not grow.
    for (int attempt = 0; attempt < 20; ++attempt)
        QCOMPARE(pauses.afterFailedAttempt().count(), afterFailedAttempt);
    Pauses taken;
    for (size_t i = 0; i < afterBriefLinks.size(); ++i)
        taken.push_back(pauses.afterBriefLink().count());
    QCOMPARE(taken, afterBriefLinks);
}

void RetryPausesTest::aLinkThatHeldStartsTheBriefLinksPausesAgain() {
    RetryPauses pauses(RetryPauses::Limits{}, [] { return 0.0; });
    for (int i = 0; i < 5; ++i)
        pauses.afterBriefLink();
    pauses.linkHeld();
    QCOMPARE(pauses.afterBriefLink().count(), 1000);
    QCOMPARE(pauses.afterBriefLink().count(), 2000);
}

void RetryPausesTest::theProgramsOwnSpreadStaysInItsRange() {
    for (int i = 0; i < 100; ++i) {
        const double spread = RetryPauses::RandomSpread();
        QVERIFY2(spread >= -1.0 && spread <= 1.0, qPrintable(QString::number(spread)));
    }
}

QTEST_GUILESS_MAIN(RetryPausesTest)
#include "tst_retrypauses.moc"
