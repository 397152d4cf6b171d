#pragma once

// Editing a schedule row the way the operator does: a double-click on the
// row, the two times typed, a mode box ticked and 确定 pressed.

#include "appfixture.h"

#include "schedule/scheduleeditor.h"
#include "schedule/schedulelist.h"

#include <QLineEdit>
#include <QPushButton>

namespace tarvelo::testing {

// `mode` is the mode code: 0 none, 1 .. 8 the tracks, 9 cruise.
inline void armRow(AppFixture &app, int row, const QString &on, const QString &off, int mode) {
    ScheduleList &list = app.window->scheduleList();
    list.scrollToItem(list.item(row));
    const QRect place = list.visualItemRect(list.item(row));
    // As an item view sees a double-click: a click, then the second press.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, place.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, place.center());
    QCOMPARE(app.window->Shuangjihang(), row);
    ScheduleEditor &editor = app.window->scheduleEditor();
    QVERIFY(editor.isVisible());
    editor.findChild<QLineEdit *>(QStringLiteral("开_00"))->setText(on);
    editor.findChild<QLineEdit *>(QStringLiteral("关_00"))->setText(off);
    editor.modeBox(mode)->setChecked(true);
    editor.findChild<QPushButton *>(QStringLiteral("退出配置"))->click();
    QVERIFY(!editor.isVisible());
}

inline void tickAt(AppFixture &app, const QTime &time) {
    app.clock.time = QDateTime(QDate(2024, 2, 3), time);
    app.window->TmrDateTimeTick();
}

} // namespace tarvelo::testing
