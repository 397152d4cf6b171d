#pragma once

// Editing a schedule row the way the operator does: a double-click on the
// row, the two times typed, a mode box ticked and 确定 pressed.

#include "appfixture.h"
#include "operatorinput.h"

#include "schedule/scheduleeditor.h"
#include "schedule/schedulelist.h"
#include "schedule/schedulemodel.h"
#include "schedule/schedulerunner.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace tarvelo::testing {

// The middle of the row's text in the list's viewport, scrolled into view.
inline QPoint rowSpot(ScheduleList &list, int row) {
    const QModelIndex index = list.model()->index(row, 0);
    list.scrollTo(index);
    return list.visualRect(index).center();
}

// A double-click on the row, as an item view sees one: a click, then the
// second press. True if the editor came up for that row, in front.
[[nodiscard]] inline bool openRow(AppFixture &app, int row) {
    const QPoint place = rowSpot(app.window->scheduleList(), row);
    QTest::mouseClick(app.window->scheduleList().viewport(), Qt::LeftButton, {}, place);
    QTest::mouseDClick(app.window->scheduleList().viewport(), Qt::LeftButton, {}, place);
    ScheduleEditor &editor = app.window->scheduleEditor();
    return app.window->Shuangjihang() == row && editor.isVisible() && waitUntilActive(&editor);
}

// `mode` is the mode code: 0 none, 1 .. 8 the tracks, 9 cruise. The window
// must be on show. False, with the step named, if any step failed.
[[nodiscard]] inline bool armRow(AppFixture &app, int row, const QString &on, const QString &off,
                                 int mode) {
    const auto failed = [](const char *step) {
        qWarning("armRow: %s", step);
        return false;
    };
    if (!openRow(app, row))
        return failed("the editor did not open for the row");
    ScheduleEditor &editor = app.window->scheduleEditor();
    if (!typeInto(editor.findChild<QLineEdit *>(QStringLiteral("开_00")), on) ||
        !typeInto(editor.findChild<QLineEdit *>(QStringLiteral("关_00")), off))
        return failed("a time box lost the focus while typing");
    QCheckBox *box = editor.modeBox(mode);
    if (!box->isChecked())
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    if (!box->isChecked())
        return failed("the mode box did not tick");
    QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("退出配置")), Qt::LeftButton);
    if (!editor.isHidden())
        return failed("the editor stayed open after 确定");
    // The window manager gives the keyboard back to the main window.
    return app.showActive() || failed("the main window did not come back in front");
}

inline void tickAt(AppFixture &app, const QTime &time) {
    app.clock.time = QDateTime(QDate(2024, 2, 3), time);
    app.window->TmrDateTimeTick();
}

} // namespace tarvelo::testing
