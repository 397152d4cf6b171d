/*
 * Checks the ScheduleModel by itself, without a view: its starting rows, its setters, the
 * item-model interface a view would use, and its handling of row numbers out of range. Each test
 * starts from a fresh model, changes it and reads it back through both the schedule's own getters
 * and the QAbstractItemModel side. Signal spies show whether a change was announced, and that
 * replacing a row does not insert or remove any.
 */
#include "schedule/schedulemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace tarvelo;

class ScheduleModelTest : public QObject {
    Q_OBJECT
private slots:
    void startsWith99InitialRowsUntickedCheckableAndUnarmed();
    void textAndMarkAreSetIndependently();
    void replacingARowTicksItAndKeepsTheOthers_data();
    void replacingARowTicksItAndKeepsTheOthers();
    void aViewTicksARowThroughItsCheckStateOnly();
    void rowsOutsideTheScheduleReadEmptyAndChangeNothing();
};

void ScheduleModelTest::startsWith99InitialRowsUntickedCheckableAndUnarmed() {
    ScheduleModel schedule;
    // Stays attached for the test and reports a broken item-model rule as a failure of this test.
    QAbstractItemModelTester tester(&schedule,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(schedule.rowCount(), ScheduleRowCount);
    for (int row = 0; row < ScheduleRowCount; ++row) {
        const QModelIndex index = schedule.index(row);
        QCOMPARE(index.data().toString(), InitialRowText(row));
        QCOMPARE(index.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        QVERIFY(schedule.flags(index) & Qt::ItemIsUserCheckable);
        QVERIFY(!(schedule.flags(index) & Qt::ItemIsEditable));
        QCOMPARE(schedule.armedOn(row), QString());
        QCOMPARE(schedule.armedOff(row), QString());
    }
    QCOMPARE(schedule.ticks(), QList<bool>(ScheduleRowCount, false));
}

void ScheduleModelTest::textAndMarkAreSetIndependently() {
    ScheduleModel schedule;
    QSignalSpy changed(&schedule, &QAbstractItemModel::dataChanged);
    schedule.setTicked(3, true);
    schedule.setRowText(3, "loaded text");
    QVERIFY(schedule.isTicked(3));
    schedule.setTicked(3, false);
    QCOMPARE(schedule.rowText(3), "loaded text");
    QCOMPARE(schedule.rowTexts().at(3), "loaded text");
    QCOMPARE(schedule.index(3).data().toString(), "loaded text");
    // One dataChanged for each of the three calls: tick, text, untick.
    QCOMPARE(changed.count(), 3);
    // The signal's first argument is the top left index of the changed range.
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 3);

    schedule.setTicked(98, true);
    QCOMPARE(schedule.ticks().at(98), true);
    QCOMPARE(schedule.ticks().count(true), 1);
}

void ScheduleModelTest::replacingARowTicksItAndKeepsTheOthers_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("first") << 0;
    QTest::newRow("middle") << 40;
    QTest::newRow("last") << 98;
}

void ScheduleModelTest::replacingARowTicksItAndKeepsTheOthers() {
    QFETCH(int, row);
    ScheduleModel schedule;
    // Neighbours with their own texts, marks and armed times.
    for (int other : {0, 1, 39, 41, 97, 98}) {
        schedule.setRowText(other, QStringLiteral("row %1").arg(other));
        // Odd rows are ticked and even ones not, so 1, 39, 41 and 97 carry a mark while 0 and 98
        // do not. Both states have to survive, and the replaced row starts unticked in all three
        // runs.
        schedule.setTicked(other, other % 2 == 1);
        schedule.arm(other, "07:00:00", "08:00:00");
    }
    // Copies taken before the change; patching just the one row in them below gives the expected
    // result for the whole schedule.
    QStringList texts = schedule.rowTexts();
    QList<bool> marks = schedule.ticks();
    QSignalSpy inserted(&schedule, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&schedule, &QAbstractItemModel::rowsRemoved);

    const QString text = EditedRowText(row, "18:30:00", "06:00:00", "巡迹二");
    schedule.replaceRow(row, text);

    texts[row] = text;
    marks[row] = true;
    QCOMPARE(schedule.rowCount(), ScheduleRowCount);
    QCOMPARE(schedule.rowTexts(), texts);
    QCOMPARE(schedule.ticks(), marks);
    // In place: a view keeps its rows and its current one.
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);
    // In the first and last runs the replaced row is itself in this list, so its own armed times
    // must outlive the replacement too.
    for (int other : {0, 1, 39, 41, 97, 98}) {
        QCOMPARE(schedule.armedOn(other), "07:00:00");
        QCOMPARE(schedule.armedOff(other), "08:00:00");
    }
}

void ScheduleModelTest::aViewTicksARowThroughItsCheckStateOnly() {
    ScheduleModel schedule;
    const QModelIndex index = schedule.index(12);
    QVERIFY(schedule.setData(index, Qt::Checked, Qt::CheckStateRole));
    QVERIFY(schedule.isTicked(12));
    QVERIFY(schedule.setData(index, Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!schedule.isTicked(12));
    // Any role but the check state is refused with false, which keeps a view from overwriting the
    // text.
    QVERIFY(!schedule.setData(index, "typed over", Qt::EditRole));
    QVERIFY(!schedule.setData(index, "typed over", Qt::DisplayRole));
    QCOMPARE(schedule.rowText(12), InitialRowText(12));
}

void ScheduleModelTest::rowsOutsideTheScheduleReadEmptyAndChangeNothing() {
    ScheduleModel schedule;
    QSignalSpy changed(&schedule, &QAbstractItemModel::dataChanged);
    // The nearest row numbers outside on either side: -1 and 99, as the last row is 98.
    for (int row : {-1, ScheduleRowCount}) {
        schedule.replaceRow(row, "new");
        schedule.setRowText(row, "new");
        schedule.setTicked(row, true);
        schedule.arm(row, "12:00:00", "13:00:00");
        schedule.spend({row, ScheduleAction::On});
        QCOMPARE(schedule.rowText(row), QString());
        QVERIFY(!schedule.isTicked(row));
        QCOMPARE(schedule.armedOn(row), QString());
    }
    // A call that changes nothing must not announce a change either.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(schedule.rowCount(), ScheduleRowCount);
    // The last row would show it if 99 had been pulled back into range instead of ignored.
    QCOMPARE(schedule.rowText(ScheduleRowCount - 1), InitialRowText(ScheduleRowCount - 1));
    QCOMPARE(schedule.ticks().count(true), 0);
}

// Nothing here needs an event loop or a window, so no application object is created.
QTEST_APPLESS_MAIN(ScheduleModelTest)
#include "tst_schedulemodel.moc"
