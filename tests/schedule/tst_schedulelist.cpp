#include "schedule/schedulelist.h"
#include "schedule/schedulemodel.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarvelo;

class ScheduleListTest : public QObject {
    Q_OBJECT
private slots:
    void startsWith99InitialRowsUntickedAndCheckable();
    void textAndMarkAreSetIndependently();
    void replacingARowTicksItAndKeepsTheOthers_data();
    void replacingARowTicksItAndKeepsTheOthers();
    void replacingRunsTheStepBetweenInsertAndTick();
    void replacingOutsideTheListChangesNothing();
    void doubleClickTellsTheRow_data();
    void doubleClickTellsTheRow();
};

void ScheduleListTest::startsWith99InitialRowsUntickedAndCheckable() {
    ScheduleList list;
    QCOMPARE(list.objectName(), "定时配置");
    QCOMPARE(list.count(), ScheduleRowCount);
    for (int row = 0; row < ScheduleRowCount; ++row) {
        QCOMPARE(list.rowText(row), InitialRowText(row));
        QVERIFY(list.item(row)->flags() & Qt::ItemIsUserCheckable);
    }
    QCOMPARE(list.ticks(), QList<bool>(ScheduleRowCount, false));
    QCOMPARE(list.font().family(), "宋体");
    QCOMPARE(list.font().pointSizeF(), 10.5);
    QVERIFY(list.font().bold());
}

void ScheduleListTest::textAndMarkAreSetIndependently() {
    ScheduleList list;
    list.setTicked(3, true);
    list.setRowText(3, "loaded text");
    QVERIFY(list.isTicked(3));
    list.setTicked(3, false);
    QCOMPARE(list.rowText(3), "loaded text");
    QCOMPARE(list.rowTexts().at(3), "loaded text");

    list.setTicked(98, true);
    QCOMPARE(list.ticks().at(98), true);
    QCOMPARE(list.ticks().count(true), 1);
}

void ScheduleListTest::replacingARowTicksItAndKeepsTheOthers_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("first") << 0;
    QTest::newRow("middle") << 40;
    QTest::newRow("last") << 98;
}

void ScheduleListTest::replacingARowTicksItAndKeepsTheOthers() {
    QFETCH(int, row);
    ScheduleList list;
    // Neighbours with their own texts and marks, ticked and not.
    for (int other : {0, 1, 39, 41, 97, 98}) {
        list.setRowText(other, QStringLiteral("row %1").arg(other));
        list.setTicked(other, other % 2 == 1);
    }
    QStringList texts = list.rowTexts();
    QList<bool> marks = list.ticks();

    const QString text = EditedRowText(row, "18:30:00", "06:00:00", "巡迹二");
    list.replaceRow(row, text);

    texts[row] = text;
    marks[row] = true;
    QCOMPARE(list.count(), ScheduleRowCount);
    QCOMPARE(list.rowTexts(), texts);
    QCOMPARE(list.ticks(), marks);
    QVERIFY(list.item(row)->flags() & Qt::ItemIsUserCheckable);
}

void ScheduleListTest::replacingRunsTheStepBetweenInsertAndTick() {
    ScheduleList list;
    list.setTicked(6, true);
    int runs = 0;
    list.replaceRow(6, "new", [&] {
        ++runs;
        QCOMPARE(list.count(), ScheduleRowCount + 1);
        QCOMPARE(list.rowText(6), "new");
        QVERIFY(!list.isTicked(6));
        QCOMPARE(list.rowText(7), InitialRowText(6));
    });
    QCOMPARE(runs, 1);
    QVERIFY(list.isTicked(6));
}

void ScheduleListTest::replacingOutsideTheListChangesNothing() {
    ScheduleList list;
    bool ran = false;
    for (int row : {-1, ScheduleRowCount})
        list.replaceRow(row, "new", [&] { ran = true; });
    QVERIFY(!ran);
    QCOMPARE(list.count(), ScheduleRowCount);
    QCOMPARE(list.rowText(ScheduleRowCount - 1), InitialRowText(ScheduleRowCount - 1));
    QCOMPARE(list.ticks().count(true), 0);
}

void ScheduleListTest::doubleClickTellsTheRow_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("top row") << 0;
    QTest::newRow("row further down") << 60;
}

void ScheduleListTest::doubleClickTellsTheRow() {
    QFETCH(int, row);
    ScheduleList list;
    list.resize(500, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.scrollToItem(list.item(row));
    QSignalSpy spy(&list, &ScheduleList::rowDoubleClicked);

    const QRect rect = list.visualItemRect(list.item(row));
    QVERIFY(list.viewport()->rect().contains(rect.center()));
    // A double click as the system delivers it: a click, then the second press
    // as a double-click event.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rect.center());

    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), row);
}

QTEST_MAIN(ScheduleListTest)
#include "tst_schedulelist.moc"
