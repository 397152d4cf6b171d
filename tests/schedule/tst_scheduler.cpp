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

void Tick(ScheduleModel &schedule, std::set<int> rows) {
    for (int row = 0; row < ScheduleRowCount; ++row)
        schedule.setTicked(row, rows.count(row) > 0);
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
    ScheduleModel schedule;
    schedule.arm(4, "18:30:00", "06:00:00");
    Tick(schedule, {4});

    QCOMPARE(SchedulerTick("18:29:59", schedule), Actions{});
    QCOMPARE(SchedulerTick("18:30:00", schedule), Actions{On(4)});
    QCOMPARE(schedule.armedOn(4), "0");
    QCOMPARE(schedule.armedOff(4), "06:00:00");
    // The clock text stays the same for ten ticks of the second.
    QCOMPARE(SchedulerTick("18:30:00", schedule), Actions{});
    QCOMPARE(SchedulerTick("06:00:00", schedule), Actions{Off(4)});
    QCOMPARE(schedule.armedOff(4), "0");
}

void SchedulerTest::onAndOffOfOneRowFireInTheSameTickInThatOrder() {
    ScheduleModel schedule;
    schedule.arm(0, "00:00:00", "00:00:00");
    Tick(schedule, {0});
    QCOMPARE(SchedulerTick("00:00:00", schedule), (Actions{On(0), Off(0)}));
    QCOMPARE(schedule.armedOn(0), "0");
    QCOMPARE(schedule.armedOff(0), "0");
}

void SchedulerTest::untickedRowNeverFiresButStaysArmed() {
    ScheduleModel schedule;
    schedule.arm(7, "12:00:00", "12:00:00");
    Tick(schedule, {6, 8});
    QCOMPARE(SchedulerTick("12:00:00", schedule), Actions{});
    QCOMPARE(schedule.armedOn(7), "12:00:00");
    QCOMPARE(schedule.armedOff(7), "12:00:00");
    // Ticked again, the row's untouched times fire at their next match.
    Tick(schedule, {7});
    QCOMPARE(SchedulerTick("12:00:00", schedule), (Actions{On(7), Off(7)}));
}

void SchedulerTest::rowsWithTheSameTimeFireInRowOrder() {
    ScheduleModel schedule;
    schedule.arm(70, "08:05:09", "");
    schedule.arm(2, "08:05:09", "08:05:09");
    Tick(schedule, {2, 70});
    QCOMPARE(SchedulerTick("08:05:09", schedule), (Actions{On(2), Off(2), On(70)}));
}

void SchedulerTest::firingChangesOnlyThatRowsArmedTime_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("first row") << 0;
    QTest::newRow("middle row") << 50;
    QTest::newRow("last row") << 98;
}

void SchedulerTest::firingChangesOnlyThatRowsArmedTime() {
    QFETCH(int, row);
    ScheduleModel schedule;
    QStringList on;
    for (int other = 0; other < ScheduleRowCount; ++other) {
        on << (other == row ? QStringLiteral("09:00:00")
                            : QStringLiteral("10:00:%1").arg(other % 60, 2, 10, QLatin1Char('0')));
        schedule.arm(other, on.last(), "11:00:00");
        schedule.setTicked(other, true);
    }
    on[row] = "0";

    QCOMPARE(SchedulerTick("09:00:00", schedule), Actions{On(row)});
    for (int other = 0; other < ScheduleRowCount; ++other) {
        QCOMPARE(schedule.armedOn(other), on[other]);
        QCOMPARE(schedule.armedOff(other), "11:00:00");
    }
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
    ScheduleModel schedule;
    schedule.arm(1, armedTime, armedTime);
    Tick(schedule, {1});
    QCOMPARE(SchedulerTick(clockText, schedule), Actions{});
    QCOMPARE(schedule.armedOn(1), armedTime);
}

QTEST_APPLESS_MAIN(SchedulerTest)
#include "tst_scheduler.moc"
