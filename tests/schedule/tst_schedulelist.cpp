/*
 * Drives the schedule's list widget with simulated mouse and key events, and compares what it
 * paints with a plain QListView. The interaction tests build a ShownList, wait for its window,
 * then click or type, and read the outcome from the model's ticks or from a spy on
 * rowDoubleClicked. The layout tests fill a schedule by a named pattern and check that measuring
 * few rows changes neither the picture nor the sideways scroll range. The data row names there
 * double as the patterns Fill() compares with, so the two must stay in step.
 */
#include "schedule/rowtext.h"
#include "schedule/schedulelist.h"
#include "schedule/schedulemodel.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTest>

using namespace tarvelo;

namespace {

// The list on show with the schedule in it.
struct ShownList {
    ShownList() {
        list.setModel(&schedule);
        // Far too low for all the rows at once, so a test that clicks on a row must go through
        // shownRow() first.
        list.resize(500, 200);
        list.show();
    }
    // Scrolls before handing back the index, so that visualRect() of it lies inside the viewport
    // and a click at its centre lands on the row.
    QModelIndex shownRow(int row) {
        const QModelIndex index = schedule.index(row);
        list.scrollTo(index);
        return index;
    }
    // Declared before the list, so it is destroyed after it: the list never outlives the model it
    // shows.
    ScheduleModel schedule;
    ScheduleList list;
};

// The list's size in the window.
const QSize WindowListSize(449, 388);

// A delegate that counts the rows it is asked to measure.
class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Counts calls, not distinct rows: a row measured twice adds two.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int measured = 0;
};

// What a list shows of the schedule, its end scrolled into view sideways.
QImage Drawn(QListView &list) {
    // Where all rows fit, the maximum is 0 and this moves nothing.
    list.horizontalScrollBar()->setValue(list.horizontalScrollBar()->maximum());
    return list.grab().toImage();
}

// Rows that match no pattern keep the text they have, so "as they start" changes nothing and a
// second call builds on the first. After "edited", row 40 has its edited text (40 % 3 is 1); a
// later "one too long" overwrites just that row and leaves the other edits.
void Fill(ScheduleModel &schedule, const QString &rows) {
    const QString longTail = QStringLiteral(" and a tail of text far wider than the list itself");
    for (int row = 0; row < ScheduleRowCount; ++row) {
        if (rows == u"edited" && row % 3 == 1)
            schedule.setRowText(row, EditedRowText(row, QStringLiteral("18:30:00"),
                                                   QStringLiteral("06:00:00"), ModeNames().at(3)));
        if (rows == u"one too long" && row == 40)
            schedule.setRowText(row, InitialRowText(row) + longTail);
        // A long row at the very end is the one that a measurement stopping early would miss.
        if (rows == u"one too long, last" && row == ScheduleRowCount - 1)
            schedule.setRowText(row, InitialRowText(row) + longTail);
        // U+E000 is a private-use code point, for which a font normally has no glyph, so the width
        // cannot be foretold from the usual characters.
        if (rows == u"a character the font lacks" && row == 2)
            schedule.setRowText(row, InitialRowText(row) + QChar(0xE000));
    }
}

} // namespace

class ScheduleListTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheRowsInItsFont();
    void clickOnTheBoxAndSpaceTickAndClearTheRow();
    void doubleClickTellsTheRow_data();
    void doubleClickTellsTheRow();
    void returnOnTheCurrentRowTellsItLikeADoubleClick_data();
    void returnOnTheCurrentRowTellsItLikeADoubleClick();
    void looksAsIfEveryRowWereMeasured_data();
    void looksAsIfEveryRowWereMeasured();
    void measuresOneRowWhileAllFit();
};

void ScheduleListTest::showsTheRowsInItsFont() {
    ShownList shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.list));
    QCOMPARE(shown.list.objectName(), "定时配置");
    QCOMPARE(shown.list.model()->rowCount(), ScheduleRowCount);
    QCOMPARE(shown.list.font().family(), "宋体");
    QCOMPARE(shown.list.font().pointSizeF(), 10.5);
    QVERIFY(shown.list.font().bold());
    // Written to the schedule and read through the list's own model, which shows that the list
    // presents the live schedule.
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
    option.initFrom(&list);
    option.rect = list.visualRect(row);
    // Without this flag the style reserves no room for a check box, and the rectangle asked for
    // below would give no place to click.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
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
    // The mouse ticked row 30 and Space cleared it; Down moved on to row 31 and Space ticked that.
    // One tick is left, so no click or key changed another row on the way.
    QCOMPARE(shown.schedule.ticks().count(true), 1);
}

void ScheduleListTest::doubleClickTellsTheRow_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("top row") << 0;
    // Lies below the visible part at first, so the row must be found from a click position in a
    // scrolled viewport.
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
    // A click outside the viewport would hit no row, and the test would then fail for a reason
    // that has nothing to do with the signal.
    QVERIFY(list.viewport()->rect().contains(rect.center()));
    // A double click as the system delivers it: a click, then the second press
    // as a double-click event.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rect.center());

    // One signal for the whole gesture: the plain click that leads it must not send one of its
    // own.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), row);
}

void ScheduleListTest::returnOnTheCurrentRowTellsItLikeADoubleClick_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("told");
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true;
    // Keypad keys carry KeypadModifier, so a list that insisted on no modifiers at all would
    // ignore this key.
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
    // Home makes row 0 current whatever row the focus brought, so three steps down end on row 3.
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

void ScheduleListTest::looksAsIfEveryRowWereMeasured_data() {
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("lateEdit");
    for (const char *rows : {"as they start", "edited", "one too long", "one too long, last",
                             "a character the font lacks"})
        QTest::newRow(rows) << QString::fromUtf8(rows) << false;
    // Here the data row's name is not the pattern. Row 40 grows after both views were laid out, so
    // the list has to notice the change and widen its scroll range.
    QTest::newRow("one made too long once shown") << QStringLiteral("one too long") << true;
}

// Beside a list that measures every row: the same picture, the same way to
// scroll sideways to a long row's end.
void ScheduleListTest::looksAsIfEveryRowWereMeasured() {
    QFETCH(QString, rows);
    QFETCH(bool, lateEdit);
    ScheduleModel schedule;
    if (!lateEdit)
        Fill(schedule, rows);
    ScheduleList list;
    QListView measured;
    // With another font the widths and the picture would differ for that reason alone.
    measured.setFont(list.font());
    for (QListView *view : {static_cast<QListView *>(&list), &measured}) {
        view->setModel(&schedule);
        view->resize(WindowListSize);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
    }
    if (lateEdit) {
        Fill(schedule, rows);
        // A view may put off its layout to the event loop after a change of data; both get time to
        // finish before they are compared.
        QTest::qWait(50);
    }
    // Compared before the pictures, as Drawn() scrolls to this maximum: a difference here would
    // spoil the pictures too.
    QCOMPARE(list.horizontalScrollBar()->maximum(), measured.horizontalScrollBar()->maximum());
    QCOMPARE(Drawn(list), Drawn(measured));
}

void ScheduleListTest::measuresOneRowWhileAllFit() {
    ScheduleModel schedule;
    Fill(schedule, QStringLiteral("edited"));
    ScheduleList list;
    // The list is the parent because setItemDelegate() takes no ownership.
    auto *delegate = new CountingDelegate(&list);
    list.setItemDelegate(delegate);
    list.setModel(&schedule);
    list.resize(WindowListSize);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Leaves room for a layout that runs more than once, yet stays far below one call for each
    // row.
    QVERIFY2(delegate->measured < 5, qPrintable(QString::number(delegate->measured)));

    // A row too long to fit: each is measured, so that it can be scrolled to.
    delegate->measured = 0;
    Fill(schedule, QStringLiteral("one too long"));
    // Polled, since the new layout may come later from the event loop.
    QTRY_VERIFY(delegate->measured >= ScheduleRowCount);
    QVERIFY(list.horizontalScrollBar()->maximum() > 0);
}

QTEST_MAIN(ScheduleListTest)
#include "tst_schedulelist.moc"
