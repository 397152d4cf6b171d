#include "schedule/scheduler.h"

#include <QTest>

#include <set>

using namespace tarvelo;

using Actions = QList<ScheduleAction>;

namespace {

ScheduleAction On(int row) {
    return {row, ScheduleAction::On};
}

ScheduleAction Off(int row) {
    return {row, ScheduleAction::Off};
}

std::function<bool(int)> TickedRows(std::set<int> rows) {
    return [rows = std::move(rows)](int row) { return rows.count(row) > 0; };
}

} // namespace

class SchedulerTest : public QObject {
    Q_OBJECT
private slots:
    void armedTimeFiresOnceAndIsSpent();
    void onAndOffOfOneRowFireInTheSameTickInThatOrder();
    void untickedRowNeverFiresButStaysArmed();
    void rowsWithTheSameTimeFireInRowOrder();
    void firingChangesOnlyThatRowsArmedTime_data();
    void firingChangesOnlyThatRowsArmedTime();
    void emptyAndSpentTimesNeverMatch_data();
    void emptyAndSpentTimesNeverMatch();
};

void SchedulerTest::armedTimeFiresOnceAndIsSpent() {
    ArmedTimes armed;
    armed.kai[4] = "18:30:00";
    armed.guan[4] = "06:00:00";
    const auto ticked = TickedRows({4});

    QCOMPARE(SchedulerTick("18:29:59", armed, ticked), Actions{});
    QCOMPARE(SchedulerTick("18:30:00", armed, ticked), Actions{On(4)});
    QCOMPARE(armed.kai[4], "0");
    QCOMPARE(armed.guan[4], "06:00:00");
    // The clock text stays the same for ten ticks of the second.
    QCOMPARE(SchedulerTick("18:30:00", armed, ticked), Actions{});
    QCOMPARE(SchedulerTick("06:00:00", armed, ticked), Actions{Off(4)});
    QCOMPARE(armed.guan[4], "0");
}

void SchedulerTest::onAndOffOfOneRowFireInTheSameTickInThatOrder() {
    ArmedTimes armed;
    armed.kai[0] = "00:00:00";
    armed.guan[0] = "00:00:00";
    QCOMPARE(SchedulerTick("00:00:00", armed, TickedRows({0})), (Actions{On(0), Off(0)}));
    QCOMPARE(armed.kai[0], "0");
    QCOMPARE(armed.guan[0], "0");
}

void SchedulerTest::untickedRowNeverFiresButStaysArmed() {
    ArmedTimes armed;
    armed.kai[7] = "12:00:00";
    armed.guan[7] = "12:00:00";
    QCOMPARE(SchedulerTick("12:00:00", armed, TickedRows({6, 8})), Actions{});
    QCOMPARE(armed.kai[7], "12:00:00");
    QCOMPARE(armed.guan[7], "12:00:00");
    // Ticked again, the row's untouched times fire at their next match.
    QCOMPARE(SchedulerTick("12:00:00", armed, TickedRows({7})), (Actions{On(7), Off(7)}));
}

void SchedulerTest::rowsWithTheSameTimeFireInRowOrder() {
    ArmedTimes armed;
    armed.kai[70] = "08:05:09";
    armed.guan[2] = "08:05:09";
    armed.kai[2] = "08:05:09";
    QCOMPARE(SchedulerTick("08:05:09", armed, TickedRows({2, 70})),
             (Actions{On(2), Off(2), On(70)}));
}

void SchedulerTest::firingChangesOnlyThatRowsArmedTime_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("first row") << 0;
    QTest::newRow("middle row") << 50;
    QTest::newRow("last row") << 98;
}

void SchedulerTest::firingChangesOnlyThatRowsArmedTime() {
    QFETCH(int, row);
    ArmedTimes armed;
    std::set<int> all;
    for (int other = 0; other < ScheduleRowCount; ++other) {
        armed.kai[other] = QStringLiteral("10:00:%1").arg(other % 60, 2, 10, QLatin1Char('0'));
        armed.guan[other] = "11:00:00";
        all.insert(other);
    }
    armed.kai[row] = "09:00:00";
    ArmedTimes expected = armed;
    expected.kai[row] = "0";

    QCOMPARE(SchedulerTick("09:00:00", armed, TickedRows(all)), Actions{On(row)});
    QCOMPARE(armed.kai, expected.kai);
    QCOMPARE(armed.guan, expected.guan);
}

void SchedulerTest::emptyAndSpentTimesNeverMatch_data() {
    QTest::addColumn<QString>("armedTime");
    QTest::addColumn<QString>("clockText");
    QTest::newRow("empty against empty clock") << ""
                                               << "";
    QTest::newRow("spent against clock 0") << "0"
                                           << "0";
    QTest::newRow("spent against a time") << "0"
                                          << "00:00:00";
    QTest::newRow("time without seconds") << "8:05"
                                          << "08:05:00";
    QTest::newRow("one-digit fields") << "8:5:0"
                                      << "08:05:00";
}

void SchedulerTest::emptyAndSpentTimesNeverMatch() {
    QFETCH(QString, armedTime);
    QFETCH(QString, clockText);
    ArmedTimes armed;
    armed.kai[1] = armedTime;
    armed.guan[1] = armedTime;
    QCOMPARE(SchedulerTick(clockText, armed, TickedRows({1})), Actions{});
    QCOMPARE(armed.kai[1], armedTime);
}

QTEST_APPLESS_MAIN(SchedulerTest)
#include "tst_scheduler.moc"
