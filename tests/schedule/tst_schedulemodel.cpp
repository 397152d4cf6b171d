/*
 * Checks the schedule model on its own, with no view: the texts, the ticks and the times its rows
 * are armed with. A new text or a tick takes the times from the row's text, arm() puts others in
 * their place, and a row counts as armed while it is ticked and holds at least one time that can
 * fire. The order of calls therefore matters: ticking a row after arm() brings back the times in
 * its text. Results are read through the getters, the item roles a view would use, and spies on
 * the model's signals.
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
    void aRowIsArmedWhileTickedWithATimeThatCanFire_data();
    void aRowIsArmedWhileTickedWithATimeThatCanFire();
    void tickingOrANewTextArmsTheRowFromTheTimesItShows();
    void aTickedRowThatCannotFireIsMarkedForTheView();
    void theScheduleTellsWhenItTurnsBetweenWaitingAndIdle();
};

void ScheduleModelTest::startsWith99InitialRowsUntickedCheckableAndUnarmed() {
    ScheduleModel schedule;
    // Checks the model against the general rules for item models, now and again as its signals
    // arrive; in this mode a breach fails the test.
    QAbstractItemModelTester tester(&schedule,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(schedule.rowCount(), ScheduleRowCount);
    for (int row = 0; row < ScheduleRowCount; ++row) {
        const QModelIndex index = schedule.index(row);
        QCOMPARE(index.data().toString(), InitialRowText(row));
        QCOMPARE(index.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        QVERIFY(schedule.flags(index) & Qt::ItemIsUserCheckable);
        // A view can offer the check box but opens no text editor on the row, in keeping with
        // setData() refusing the edit role.
        QVERIFY(!(schedule.flags(index) & Qt::ItemIsEditable));
        // It is the missing tick that keeps these rows unarmed: an initial text holds 00:00:00 for
        // both times, which can fire.
        QVERIFY(!schedule.isArmed(row));
        QCOMPARE(index.data(ScheduleModel::CannotFireRole).toBool(), false);
    }
    QCOMPARE(schedule.ticks(), QList<bool>(ScheduleRowCount, false));
    QVERIFY(!schedule.hasArmedRow());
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
    // One signal for each of the three changes: tick, text, untick.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 3);

    schedule.setTicked(98, true);
    QCOMPARE(schedule.ticks().at(98), true);
    // Row 98 is the last one. A count of one also shows that row 3 lost its mark.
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
        schedule.setTicked(other, other % 2 == 1);
        // Comes last, because setting the text and ticking both take the times from the text, and
        // "row 39" holds none. The odd rows are ticked by now; 0, 40 and 98, the rows to be
        // replaced, are not, so the tick they get is a real change.
        schedule.arm(other, "07:00:00", "08:00:00");
    }
    QStringList texts = schedule.rowTexts();
    QList<bool> marks = schedule.ticks();
    QSignalSpy inserted(&schedule, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&schedule, &QAbstractItemModel::rowsRemoved);

    const QString text = EditedRowText(row, "18:30:00", "06:00:00", "巡迹二");
    schedule.replaceRow(row, text);

    // The expected lists are the snapshots with one entry changed by hand. Comparing them whole
    // catches a text or tick that slid to a neighbouring row.
    texts[row] = text;
    marks[row] = true;
    QCOMPARE(schedule.rowCount(), ScheduleRowCount);
    QCOMPARE(schedule.rowTexts(), texts);
    QCOMPARE(schedule.ticks(), marks);
    // In place: a view keeps its rows and its current one.
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);
    // The row is armed with its new times, the others keep theirs.
    QCOMPARE(schedule.armedOn(row), "18:30:00");
    QCOMPARE(schedule.armedOff(row), "06:00:00");
    for (int other : {0, 1, 39, 41, 97, 98}) {
        // Rows 0 and 98 are among these neighbours and hold the new times when they are the row
        // replaced.
        if (other == row)
            continue;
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
    // False tells the view that the value was refused. Texts change through setRowText() or
    // replaceRow(), and the comparison at the end shows that nothing was stored.
    QVERIFY(!schedule.setData(index, "typed over", Qt::EditRole));
    QVERIFY(!schedule.setData(index, "typed over", Qt::DisplayRole));
    QCOMPARE(schedule.rowText(12), InitialRowText(12));
}

void ScheduleModelTest::rowsOutsideTheScheduleReadEmptyAndChangeNothing() {
    ScheduleModel schedule;
    QSignalSpy changed(&schedule, &QAbstractItemModel::dataChanged);
    // With rows 0 to 98 valid, -1 and 99 are the nearest numbers outside, where an off-by-one
    // would show.
    for (int row : {-1, ScheduleRowCount}) {
        schedule.replaceRow(row, "new");
        schedule.setRowText(row, "new");
        schedule.setTicked(row, true);
        schedule.arm(row, "12:00:00", "13:00:00");
        QCOMPARE(schedule.rowText(row), QString());
        QVERIFY(!schedule.isTicked(row));
        QCOMPARE(schedule.armedOn(row), QString());
    }
    // A signal for a row that does not exist would hand the views an invalid index.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(schedule.rowCount(), ScheduleRowCount);
    // Had 99 been clamped to the last row, "new" would stand here.
    QCOMPARE(schedule.rowText(ScheduleRowCount - 1), InitialRowText(ScheduleRowCount - 1));
    QCOMPARE(schedule.ticks().count(true), 0);
}

void ScheduleModelTest::aRowIsArmedWhileTickedWithATimeThatCanFire_data() {
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("off");
    const QString mode = QStringLiteral("   运动模式：巡迹二");
    QTest::newRow("both times") << true << "07 开：18:30:00   关：06:00:00" + mode << "18:30:00"
                                << "06:00:00";
    QTest::newRow("an initial row") << true << InitialRowText(7) << "00:00:00"
                                    << "00:00:00";
    // The times are read from the text whatever the tick, so the row holds both and still is not
    // armed.
    QTest::newRow("unticked") << false << "07 开：18:30:00   关：06:00:00" + mode << "18:30:00"
                              << "06:00:00";
    // Texts an earlier editor let through after its warning, or a file
    // written by hand: the clock never shows them.
    QTest::newRow("only the off time can fire")
        << true << "07 开：18:30   关：06:00:00" + mode << ""
        << "06:00:00";
    // Each time is judged by itself: the clock ends at 23:59:59, so 24:00:00 reads as empty, while
    // 18:30:00 is kept and arms the row.
    QTest::newRow("only the on time can fire")
        << true << "07 开：18:30:00   关：24:00:00" + mode << "18:30:00"
        << "";
    // The full-width colon belongs after a label; inside a time it makes the time unreadable.
    QTest::newRow("full-width colons") << true << "07 开：18：30：00   关：" + mode << ""
                                       << "";
    // Both times are well formed, but without their labels they are not found.
    QTest::newRow("no labels") << true << "18:30:00 06:00:00"
                               << ""
                               << "";
    QTest::newRow("empty") << true << ""
                           << ""
                           << "";
}

void ScheduleModelTest::aRowIsArmedWhileTickedWithATimeThatCanFire() {
    QFETCH(bool, ticked);
    QFETCH(QString, text);
    QFETCH(QString, on);
    QFETCH(QString, off);
    ScheduleModel schedule;
    // Ticked before the text is set, so the times come from a text given to a ticked row; the next
    // test takes the other order.
    schedule.setTicked(7, ticked);
    schedule.setRowText(7, text);
    QCOMPARE(schedule.armedOn(7), on);
    QCOMPARE(schedule.armedOff(7), off);
    // One time is enough: with "" and "06:00:00" the row is armed, with two empty times it is not,
    // even when ticked.
    const bool armed = ticked && !(on.isEmpty() && off.isEmpty());
    QCOMPARE(schedule.isArmed(7), armed);
    QCOMPARE(schedule.hasArmedRow(), armed);
    QVERIFY(!schedule.isArmed(6));
}

void ScheduleModelTest::tickingOrANewTextArmsTheRowFromTheTimesItShows() {
    ScheduleModel schedule;
    schedule.setRowText(4, EditedRowText(4, "18:30:00", "06:00:00", "巡航"));
    // The editor's OK arms the times it was given, whatever the text.
    schedule.arm(4, "07:00:00", "bad");
    QCOMPARE(schedule.armedOn(4), "07:00:00");
    // The unreadable time becomes empty and does not spoil the valid one given with it.
    QCOMPARE(schedule.armedOff(4), "");
    // Kept from before the tick, to show below that ticking counts as a new arming. The test asks
    // for growth, not for a certain step.
    const quint32 armings = schedule.scheduleRow(4).armings;
    // Ticked, the row fires at what it shows.
    schedule.setTicked(4, true);
    QCOMPARE(schedule.armedOn(4), "18:30:00");
    QCOMPARE(schedule.armedOff(4), "06:00:00");
    QVERIFY(schedule.scheduleRow(4).armings > armings);
    // Seconds since midnight: 64800 + 1800 = 66600.
    QCOMPARE(schedule.scheduleRow(4).onSecond, 18 * 3600 + 30 * 60);
    // A new text while ticked arms it anew; unticking keeps what it holds.
    schedule.setRowText(4, EditedRowText(4, "19:00:00", "20:00:00", "巡航"));
    QCOMPARE(schedule.armedOn(4), "19:00:00");
    schedule.setTicked(4, false);
    QCOMPARE(schedule.armedOn(4), "19:00:00");
    QVERIFY(!schedule.isArmed(4));
}

void ScheduleModelTest::aTickedRowThatCannotFireIsMarkedForTheView() {
    ScheduleModel schedule;
    QSignalSpy changed(&schedule, &QAbstractItemModel::dataChanged);
    const QModelIndex row = schedule.index(9);
    // One-digit fields and a blank off time: neither can fire. While the row is unticked that is
    // no reason for a mark.
    schedule.setRowText(9, "09 开：8:5:0   关：   运动模式：巡航");
    QCOMPARE(row.data(ScheduleModel::CannotFireRole).toBool(), false);
    QCOMPARE(row.data(Qt::ToolTipRole), QVariant());
    // The new text sent a signal of its own; the count below is to cover the tick alone.
    changed.clear();
    schedule.setTicked(9, true);
    QCOMPARE(row.data(ScheduleModel::CannotFireRole).toBool(), true);
    QCOMPARE(row.data(Qt::ToolTipRole).toString(), ScheduleModel::CannotFireTip);
    QCOMPARE(changed.count(), 1);
    // Argument 2 of dataChanged lists the roles that changed. The tick alters this one as well as
    // the check state, and a listener that filters by role would otherwise keep the old look.
    QVERIFY(changed.at(0).at(2).value<QList<int>>().contains(ScheduleModel::CannotFireRole));
    // Mended in the editor: no longer marked.
    schedule.replaceRow(9, EditedRowText(9, "08:05:00", "09:00:00", "巡航"));
    // replaceRow() leaves the row ticked, so the mark is gone because the times can fire, not for
    // want of a tick.
    QCOMPARE(row.data(ScheduleModel::CannotFireRole).toBool(), false);
    QCOMPARE(row.data(Qt::ToolTipRole), QVariant());
}

void ScheduleModelTest::theScheduleTellsWhenItTurnsBetweenWaitingAndIdle() {
    ScheduleModel schedule;
    QSignalSpy turned(&schedule, &ScheduleModel::hasArmedRowChanged);
    // Hands back the values signalled since the last call and empties the spy, so each comparison
    // covers just the steps in between. An empty list means that the schedule as a whole did not
    // turn.
    const auto turns = [&turned] {
        QList<bool> values;
        for (const QList<QVariant> &signal : std::as_const(turned))
            values << signal.at(0).toBool();
        turned.clear();
        return values;
    };

    // The editor's OK: the row is ticked with its times, armed at once.
    schedule.replaceRow(3, EditedRowText(3, "18:30:00", "06:00:00", "巡航"));
    QCOMPARE(turns(), QList<bool>{true});
    schedule.arm(3, "18:30:00", "06:00:00");
    QVERIFY(schedule.hasArmedRow());
    // A second armed row, one unticked: the schedule still waits.
    schedule.replaceRow(98, EditedRowText(98, "07:00:00", "08:00:00", "无巡航"));
    schedule.setTicked(98, false);
    // Row 98 was armed and cleared again, and row 3 armed a second time, yet nothing is told: the
    // signal speaks for the whole schedule, and row 3 kept it waiting throughout.
    QCOMPARE(turns(), QList<bool>{});
    // The last waiting row cleared: idle. Ticking the other row again
    // brings back what it shows.
    schedule.setTicked(3, false);
    QCOMPARE(turns(), QList<bool>{false});
    QVERIFY(!schedule.hasArmedRow());
    schedule.setTicked(98, true);
    QCOMPARE(turns(), QList<bool>{true});
    // A ticked row given a text that can never fire waits no more.
    schedule.setRowText(98, "loaded text");
    // Row 98 is still ticked, but its text holds no time any more and no other row is armed.
    QCOMPARE(turns(), QList<bool>{false});
    // A text or a tick that changes nothing armed says nothing.
    schedule.setRowText(98, "other text");
    schedule.setTicked(3, false);
    QCOMPARE(turns(), QList<bool>{});
}

// Makes no application object: the model's signals reach the spies by direct calls, with no event
// loop.
QTEST_APPLESS_MAIN(ScheduleModelTest)
#include "tst_schedulemodel.moc"
