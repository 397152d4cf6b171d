/*
 * Turns a double-click or a plain Return on a row into one signal carrying the row's index;
 * everything else stays with QListView.
 */
#include "schedulelist.h"

#include "widgets/fonts.h"

#include <QKeyEvent>

namespace tarvelo {

ScheduleList::ScheduleList(QWidget *parent)
    : QListView(parent) {
    setObjectName(QStringLiteral("定时配置"));
    setFont(Fonts::SongTi(10.5, true));
    connect(this, &QListView::doubleClicked, this,
            [this](const QModelIndex &index) { emit rowDoubleClicked(index.row()); });
}

void ScheduleList::keyPressEvent(QKeyEvent *event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad arrives with KeypadModifier set, so that bit is masked out; with
    // Ctrl or Shift held the key goes on to QListView.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier && currentIndex().isValid()) {
        // From the keyboard what a double-click does with the mouse.
        emit rowDoubleClicked(currentIndex().row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace tarvelo
