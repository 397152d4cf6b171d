/*
 * Sends synthetic mouse and key events to a ScheduleList and checks what comes out at its two
 * ends: the marks in the ScheduleModel behind it and the rowDoubleClicked signal. Each test builds
 * its own ShownList, so no state passes from one to the next, and waits for the window before it
 * sends input. Rows are scrolled into view before their rectangles are taken, because the clicks
 * are aimed at viewport positions.
 */
#include "schedule/schedulelist.h"
#include "schedule/schedulemodel.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

using namespace tarvelo;

namespace {

// The list on show with the schedule in it.
struct ShownList {
    ShownList() {
        list.setModel(&schedule);
        list.resize(500, 200);
        list.show();
    }
    QModelIndex shownRow(int row) {
        const QModelIndex index = schedule.index(row);
        list.scrollTo(index);
        return index;
    }
    // Declared ahead of the list, so it is destroyed after it and the view does not outlive its
    // model.
    ScheduleModel schedule;
    ScheduleList list;
};

} // namespace

// QtTest runs the private slots in this order. A slot ending in _data is not a test itself but
// supplies the rows for its namesake, so the two names must stay matched.
class ScheduleListTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheRowsInItsFont();
    void clickOnTheBoxAndSpaceTickAndClearTheRow();
    void doubleClickTellsTheRow_data();
    void doubleClickTellsTheRow();
    void returnOnTheCurrentRowTellsItLikeADoubleClick_data();
    void returnOnTheCurrentRowTellsItLikeADoubleClick();
};

void ScheduleListTest::showsTheRowsInItsFont() {
    ShownList shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.list));
    QCOMPARE(shown.list.objectName(), "定时配置");
    QCOMPARE(shown.list.model()->rowCount(), ScheduleRowCount);
    QCOMPARE(shown.list.font().family(), "宋体");
    // Compared through pointSizeF(), since pointSize() is an integer and would lose the half
    // point.
    QCOMPARE(shown.list.font().pointSizeF(), 10.5);
    QVERIFY(shown.list.font().bold());
    shown.schedule.setRowText(0, "loaded");
    QCOMPARE(shown.list.model()->index(0, 0).data().toString(), "loaded");
}

void ScheduleListTest::clickOnTheBoxAndSpaceTickAndClearTheRow() {
    ShownList shown;
    ScheduleList &list = shown.list;
    QVERIFY(QTest::qWaitForWindowActive(&list));
    const QModelIndex row = shown.shownRow(30);

    // Where the style draws the row's check box.
    QStyleOptionViewItem option;
    // initFrom() sets the rectangle of the whole widget, so the row's own has to replace it
    // afterwards.
    option.initFrom(&list);
    option.rect = list.visualRect(row);
    // Without this feature the style lays the row out with no room for a check box.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
    // The box is in viewport coordinates, as visualRect() is, so the click goes to the viewport
    // and not to the list.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.center());
    QVERIFY(shown.schedule.isTicked(30));

    // A click on the text makes the row the current one, and leaves its mark.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(row).center());
    QCOMPARE(list.currentIndex().row(), 30);
    QVERIFY(shown.schedule.isTicked(30));
    QTest::keyClick(&list, Qt::Key_Space);
    QVERIFY(!shown.schedule.isTicked(30));
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Space);
    QVERIFY(shown.schedule.isTicked(31));
    // Row 30 was cleared before Down moved on to row 31, so one mark is left.
    QCOMPARE(shown.schedule.ticks().count(true), 1);
}

void ScheduleListTest::doubleClickTellsTheRow_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("top row") << 0;
    QTest::newRow("row further down") << 60;
}

void ScheduleListTest::doubleClickTellsTheRow() {
    QFETCH(int, row);
    ShownList shown;
    ScheduleList &list = shown.list;
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QModelIndex index = shown.shownRow(row);
    QSignalSpy spy(&list, &ScheduleList::rowDoubleClicked);

    const QRect rect = list.visualRect(index);
    // Fails here if scrolling did not bring the row in, rather than clicking on nothing.
    QVERIFY(list.viewport()->rect().contains(rect.center()));
    // A double click as the system delivers it: a click, then the second press
    // as a double-click event.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rect.center());

    // One signal for the whole sequence: the plain click must add none.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), row);
}

void ScheduleListTest::returnOnTheCurrentRowTellsItLikeADoubleClick_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("told");
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true;
    // A real keypad Enter carries KeypadModifier, so the list cannot simply insist on no modifiers
    // at all; Control is the one it has to refuse.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << true;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return)
                                 << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
}

void ScheduleListTest::returnOnTheCurrentRowTellsItLikeADoubleClick() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, told);
    ShownList shown;
    ScheduleList &list = shown.list;
    QVERIFY(QTest::qWaitForWindowActive(&list));
    QSignalSpy spy(&list, &ScheduleList::rowDoubleClicked);
    // To row 3 from the keyboard alone: the focus comes with the first row.
    list.setFocus(Qt::TabFocusReason);
    // Home goes to row 0, and three times Down leads to row 3.
    QTest::keyClick(&list, Qt::Key_Home);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(list.currentIndex().row(), 3);

    QTest::keyClick(&list, Qt::Key(key), modifiers);
    QCOMPARE(spy.count(), told ? 1 : 0);
    if (told)
        QCOMPARE(spy.at(0).at(0).toInt(), 3);
    QVERIFY(!shown.schedule.isTicked(3)); // the key is no tick
}

QTEST_MAIN(ScheduleListTest)
#include "tst_schedulelist.moc"
