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
    void theScheduleTellsWhenItTurnsBetweenWaitingAndIdle();
};

void ScheduleModelTest::startsWith99InitialRowsUntickedCheckableAndUnarmed() {
    ScheduleModel schedule;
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
    QCOMPARE(changed.count(), 3);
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
        schedule.setTicked(other, other % 2 == 1);
        schedule.arm(other, "07:00:00", "08:00:00");
    }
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
    QVERIFY(!schedule.setData(index, "typed over", Qt::EditRole));
    QVERIFY(!schedule.setData(index, "typed over", Qt::DisplayRole));
    QCOMPARE(schedule.rowText(12), InitialRowText(12));
}

void ScheduleModelTest::rowsOutsideTheScheduleReadEmptyAndChangeNothing() {
    ScheduleModel schedule;
    QSignalSpy changed(&schedule, &QAbstractItemModel::dataChanged);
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
    QCOMPARE(changed.count(), 0);
    QCOMPARE(schedule.rowCount(), ScheduleRowCount);
    QCOMPARE(schedule.rowText(ScheduleRowCount - 1), InitialRowText(ScheduleRowCount - 1));
    QCOMPARE(schedule.ticks().count(true), 0);
}

void ScheduleModelTest::aRowIsArmedWhileTickedWithATimeThatCanFire_data() {
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("off");
    QTest::addColumn<bool>("armed");
    QTest::newRow("both times") << true << "18:30:00"
                                << "06:00:00" << true;
    QTest::newRow("only the off time left") << true << "0"
                                            << "06:00:00" << true;
    QTest::newRow("only the on time left") << true << "18:30:00"
                                           << "" << true;
    QTest::newRow("both spent") << true << "0"
                                << "0" << false;
    QTest::newRow("never armed") << true << ""
                                 << "" << false;
    QTest::newRow("unticked") << false << "18:30:00"
                              << "06:00:00" << false;
    // Texts the editor lets through after its warning; the clock never
    // shows them.
    QTest::newRow("no second") << true << "18:30"
                               << "0" << false;
    QTest::newRow("full-width colons") << true << "18：30：00"
                                       << "" << false;
    QTest::newRow("an hour the clock never shows") << true << "24:00:00"
                                                   << "0" << false;
}

void ScheduleModelTest::aRowIsArmedWhileTickedWithATimeThatCanFire() {
    QFETCH(bool, ticked);
    QFETCH(QString, on);
    QFETCH(QString, off);
    QFETCH(bool, armed);
    ScheduleModel schedule;
    schedule.setTicked(7, ticked);
    schedule.arm(7, on, off);
    QCOMPARE(schedule.isArmed(7), armed);
    QCOMPARE(schedule.hasArmedRow(), armed);
    QVERIFY(!schedule.isArmed(6));
}

void ScheduleModelTest::theScheduleTellsWhenItTurnsBetweenWaitingAndIdle() {
    ScheduleModel schedule;
    QSignalSpy turned(&schedule, &ScheduleModel::hasArmedRowChanged);
    const auto turns = [&turned] {
        QList<bool> values;
        for (const QList<QVariant> &signal : std::as_const(turned))
            values << signal.at(0).toBool();
        turned.clear();
        return values;
    };

    // The editor's OK: the row is ticked and then armed.
    schedule.replaceRow(3, EditedRowText(3, "18:30:00", "06:00:00", "巡航"));
    QCOMPARE(turns(), QList<bool>{});
    schedule.arm(3, "18:30:00", "06:00:00");
    QCOMPARE(turns(), QList<bool>{true});
    QVERIFY(schedule.hasArmedRow());
    // A second armed row, its times spent one by one, a row unticked: the
    // schedule still waits.
    schedule.replaceRow(98, EditedRowText(98, "07:00:00", "08:00:00", "无巡航"));
    schedule.arm(98, "07:00:00", "08:00:00");
    schedule.spend({3, ScheduleAction::On});
    schedule.setTicked(98, false);
    QCOMPARE(turns(), QList<bool>{});
    // The last time that could fire is spent: idle. Ticking the other row
    // again brings back what it holds.
    schedule.spend({3, ScheduleAction::Off});
    QCOMPARE(turns(), QList<bool>{false});
    QVERIFY(!schedule.hasArmedRow());
    schedule.setTicked(98, true);
    QCOMPARE(turns(), QList<bool>{true});
    schedule.setTicked(98, false);
    QCOMPARE(turns(), QList<bool>{false});
    // A text or a tick that changes nothing armed says nothing.
    schedule.setRowText(98, "loaded text");
    schedule.setTicked(3, false);
    QCOMPARE(turns(), QList<bool>{});
}

QTEST_APPLESS_MAIN(ScheduleModelTest)
#include "tst_schedulemodel.moc"
