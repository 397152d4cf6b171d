/*
 * Checks which texts count as a time of day and how an accepted one is written out in full. QTest
 * calls the _data function first and then runs the test once per row, with the columns fetched by
 * name. The text goes through WrittenOutTime, and an accepted result is passed on to FiringTime,
 * so both functions are held to the same notation.
 */
#include "schedule/timecheck.h"

#include <QTest>

using namespace tarvelo;

class TimeCheckTest : public QObject {
    Q_OBJECT
private slots:
    void timeIsWrittenOutAsTheClockShowsIt_data();
    void timeIsWrittenOutAsTheClockShowsIt();
};

void TimeCheckTest::timeIsWrittenOutAsTheClockShowsIt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written"); // empty: no time of day, a warning

    QTest::newRow("midnight") << "00:00:00"
                              << "00:00:00";
    QTest::newRow("last second of the day") << "23:59:59"
                                            << "23:59:59";
    QTest::newRow("help example") << "12:12:12"
                                  << "12:12:12";
    // The hour may come with one digit and is padded to two; seconds left out become 00, so 8:05
    // is written 08:05:00.
    QTest::newRow("one-digit hour") << "6:30:00"
                                    << "06:30:00";
    QTest::newRow("hours and minutes") << "18:30"
                                       << "18:30:00";
    QTest::newRow("one-digit hour and minutes") << "8:05"
                                                << "08:05:00";

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("date with dashes") << "2024-01-01"
                                      << "";
    QTest::newRow("date with slashes") << "2024/2/9"
                                       << "";
    QTest::newRow("date and time") << "2024-02-29 18:30:00"
                                   << "";
    QTest::newRow("hour 24") << "24:00:00"
                             << "";
    QTest::newRow("minute 60") << "12:60:00"
                               << "";
    QTest::newRow("second 60") << "12:00:60"
                               << "";
    // One digit is enough for the hour alone: 8:05 passes above, but minutes and seconds need two.
    QTest::newRow("one-digit minutes") << "8:5:0"
                                       << "";
    QTest::newRow("three-digit hour") << "012:00:00"
                                      << "";
    QTest::newRow("full-width colons") << "12：12：12"
                                       << "";
    // Unicode counts these characters as digits, so a test with QChar::isDigit would let them
    // through.
    QTest::newRow("full-width digits") << "１２:１２:１２"
                                       << "";
    QTest::newRow("hour alone") << "12"
                                << "";
    QTest::newRow("trailing colon") << "12:"
                                    << "";
    QTest::newRow("four fields") << "12:00:00:00"
                                 << "";
    QTest::newRow("leading space") << " 12:00:00"
                                   << "";
    QTest::newRow("trailing space") << "12:00:00 "
                                    << "";
    // A plain $ in a regular expression also matches before a final line feed, so this row needs a
    // match up to the very end.
    QTest::newRow("trailing line feed") << "12:00:00\n"
                                        << "";
    QTest::newRow("words") << "noon"
                           << "";
}

void TimeCheckTest::timeIsWrittenOutAsTheClockShowsIt() {
    QFETCH(QString, text);
    QFETCH(QString, written);
    const std::optional<QString> result = WrittenOutTime(text);
    // A refused text gives no value; value_or turns that into a null QString, which Qt compares
    // equal to an empty one.
    QCOMPARE(result.value_or(QString()), written);
    // What it writes out is a time the scheduler can fire.
    if (result)
        QVERIFY(FiringTime(*result));
}

QTEST_APPLESS_MAIN(TimeCheckTest)
#include "tst_timecheck.moc"
