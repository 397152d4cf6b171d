#include "schedule/schedulelist.h"

#include "schedule/schedulemodel.h"

#include "widgets/fonts.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace tarvelo {

namespace {

// A ticked row that can never fire (its text holds no time the clock
// shows) stands out in red among the rows that wait; its tooltip says why.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static inline const QColor CannotFireColour{0xC0, 0x00, 0x00};

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(ScheduleModel::CannotFireRole).toBool())
            option->palette.setColor(QPalette::Text, CannotFireColour);
    }
};

} // namespace

ScheduleList::ScheduleList(QWidget *parent)
    : QListView(parent) {
    setObjectName(QStringLiteral("定时配置"));
    setFont(Fonts::SongTi(10.5, true));
    setItemDelegate(new RowDelegate(this));
    connect(this, &QListView::doubleClicked, this,
            [this](const QModelIndex &index) { emit rowDoubleClicked(index.row()); });
}

void ScheduleList::keyPressEvent(QKeyEvent *event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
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
