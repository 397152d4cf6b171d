#include "schedule/schedulelist.h"

#include "schedule/schedulemodel.h"

#include "widgets/fonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QScrollBar>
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

void ScheduleList::doItemsLayout() {
    setUniformItemSizes(model() && rowsFitAcross(0, model()->rowCount() - 1));
    QListView::doItemsLayout();
}

void ScheduleList::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                               const QList<int> &roles) {
    if (uniformItemSizes() && !rowsFitAcross(topLeft.row(), bottomRight.row())) {
        setUniformItemSizes(false);
        scheduleDelayedItemsLayout();
    }
    QListView::dataChanged(topLeft, bottomRight, roles);
}

// Whether rows first..last fit across the list beside the vertical scroll
// bar, by a bound of each text's width that lays nothing out: the sum of
// its characters' own advances, which shaping only narrows (kerning,
// ligatures), and one character's more. A character the font lacks (a
// stand-in font may make its row taller) or one that shaping may join
// with its neighbours has every row measured.
bool ScheduleList::rowsFitAcross(int first, int last) const {
    if (last < first)
        return true;
    const QFontMetricsF metrics(font());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // What a row takes beside its text (the check box, the margins), as the
    // first row's size tells.
    const QModelIndex top = model()->index(0, modelColumn(), rootIndex());
    const qreal beside = itemDelegateForIndex(top)->sizeHint(option, top).width() -
                         metrics.horizontalAdvance(top.data().toString());
    const qreal room = contentsRect().width() - verticalScrollBar()->sizeHint().width() - beside -
                       metrics.averageCharWidth();
    QHash<char16_t, qreal> advances;
    for (int row = first; row <= last; ++row) {
        qreal width = 0;
        for (const QChar c : model()->index(row, modelColumn(), rootIndex()).data().toString()) {
            auto advance = advances.constFind(c.unicode());
            if (advance == advances.constEnd()) {
                if (c.unicode() < u' ' || c.isSurrogate() || c.isMark() ||
                    c.direction() == QChar::DirR || c.direction() == QChar::DirAL ||
                    !metrics.inFont(c))
                    return false;
                advance = advances.insert(c.unicode(), metrics.horizontalAdvance(c));
            }
            width += *advance;
        }
        if (width > room)
            return false;
    }
    return true;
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
