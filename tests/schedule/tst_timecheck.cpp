#include "schedule/timecheck.h"

#include <QTest>

using namespace tarvelo;

class TimeCheckTest : public QObject {
    Q_OBJECT
private slots:
    void textReadsAsDateOrTime_data();
    void textReadsAsDateOrTime();
};

void TimeCheckTest::textReadsAsDateOrTime_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("midnight") << "00:00:00" << true;
    QTest::newRow("last second of the day") << "23:59:59" << true;
    QTest::newRow("help example") << "12:12:12" << true;
    QTest::newRow("one-digit hour") << "8:05:09" << true;
    QTest::newRow("hours and minutes") << "18:30" << true;
    QTest::newRow("one-digit hour and minutes") << "8:05" << true;
    QTest::newRow("date with dashes") << "2024-02-29" << true;
    QTest::newRow("date with slashes, one digit") << "2024/2/9" << true;
    QTest::newRow("date and time") << "2024-02-29 18:30:00" << true;
    QTest::newRow("date and short time") << "2024/2/9 8:05" << true;

    QTest::newRow("empty") << "" << false;
    QTest::newRow("hour 24") << "24:00:00" << false;
    QTest::newRow("minute 60") << "12:60:00" << false;
    QTest::newRow("second 60") << "12:00:60" << false;
    QTest::newRow("one-digit minutes") << "8:5:0" << false;
    QTest::newRow("three-digit hour") << "012:00:00" << false;
    QTest::newRow("full-width colons") << "12：12：12" << false;
    QTest::newRow("full-width digits") << "１２:１２:１２" << false;
    QTest::newRow("hour alone") << "12" << false;
    QTest::newRow("trailing colon") << "12:" << false;
    QTest::newRow("four fields") << "12:00:00:00" << false;
    QTest::newRow("leading space") << " 12:00:00" << false;
    QTest::newRow("trailing space") << "12:00:00 " << false;
    QTest::newRow("trailing line feed") << "12:00:00\n" << false;
    QTest::newRow("words") << "noon" << false;
    QTest::newRow("no such day") << "2023-02-29" << false;
    QTest::newRow("month 13") << "2024-13-01" << false;
    QTest::newRow("mixed date separators") << "2024-2/9" << false;
    QTest::newRow("two spaces before the time") << "2024-02-29  18:30:00" << false;
    QTest::newRow("time before date") << "18:30:00 2024-02-29" << false;
    QTest::newRow("date with a bad time") << "2024-02-29 25:00" << false;
}

void TimeCheckTest::textReadsAsDateOrTime() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(IsDateOrTime(text), accepted);
}

QTEST_APPLESS_MAIN(TimeCheckTest)
#include "tst_timecheck.moc"
