/*
 * Checks the sequence of pauses RetryPauses hands out between attempts. The spread comes from a
 * function passed to the constructor, so the tests fix it and can compare exact milliseconds
 * instead of random ones.
 */
#include "link/retrypauses.h"

#include <QTest>

#include <vector>

using namespace tarvelo;
using Pauses = std::vector<qint64>;

// Lets a test table carry Pauses as a column type.
Q_DECLARE_METATYPE(Pauses)

class RetryPausesTest : public QObject {
    Q_OBJECT
private slots:
    void pausesDoubleFromASecondToHalfAMinute_data();
    void pausesDoubleFromASecondToHalfAMinute();
    void aRestartMakesTheNextAttemptComeAtOnce();
};

void RetryPausesTest::pausesDoubleFromASecondToHalfAMinute_data() {
    QTest::addColumn<double>("spread");
    QTest::addColumn<Pauses>("pauses");
    QTest::newRow("unvaried") << 0.0 << Pauses{0, 1000, 2000, 4000, 8000, 16000, 30000, 30000};
    // The longest pause is a bound, also for the varied ones.
    QTest::newRow("lengthened most")
        << 1.0 << Pauses{0, 1100, 2200, 4400, 8800, 17600, 30000, 30000};
    // Each pause loses a tenth: 16000 becomes 14400. The last is 27000, not 28800, so the doubled
    // 32000 is cut to 30000 before the spread applies; the row above shows the bound holding
    // afterwards too.
    QTest::newRow("shortened most")
        << -1.0 << Pauses{0, 900, 1800, 3600, 7200, 14400, 27000, 27000};
    QTest::newRow("a spread beyond its range is held to it")
        << 7.0 << Pauses{0, 1100, 2200, 4400, 8800, 17600, 30000, 30000};
}

void RetryPausesTest::pausesDoubleFromASecondToHalfAMinute() {
    QFETCH(double, spread);
    QFETCH(Pauses, pauses);
    RetryPauses retry([spread] { return spread; });
    Pauses taken;
    for (size_t i = 0; i < pauses.size(); ++i)
        taken.push_back(retry.next().count());
    QCOMPARE(taken, pauses);
}

void RetryPausesTest::aRestartMakesTheNextAttemptComeAtOnce() {
    RetryPauses retry([] { return 0.0; });
    // Five calls use up 0 to 8000, so without the restart the next pause would be 16000.
    for (int i = 0; i < 5; ++i)
        retry.next();
    retry.restart();
    QCOMPARE(retry.next().count(), 0);
    QCOMPARE(retry.next().count(), 1000);
    // The program's own spread stays within its range.
    for (int i = 0; i < 100; ++i) {
        const double spread = RetryPauses::RandomSpread();
        QVERIFY2(spread >= -1.0 && spread <= 1.0, qPrintable(QString::number(spread)));
    }
}

QTEST_GUILESS_MAIN(RetryPausesTest)
#include "tst_retrypauses.moc"
