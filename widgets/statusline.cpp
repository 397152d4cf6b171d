/*
 * Shows a status text shortened to the box's current width. The three parts are stored
 * unshortened, and each new status, resize, font or style change fits them afresh, so a widened
 * box regains text it had dropped.
 */
#include "widgets/statusline.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tarvelo {

namespace {

// QLineEdit keeps this much blank on either side of its text, inside the
// contents its style gives it.
constexpr int LineEditTextMargin = 2;

} // namespace

QString FitAround(const QString &before, const QString &middle, const QString &after,
                  const QFontMetrics &metrics, int room) {
    const QString whole = before + middle + after;
    if (metrics.horizontalAdvance(whole) <= room)
        return whole;
    const int aroundWidth = metrics.horizontalAdvance(before + after);
    const int ellipsisWidth = metrics.horizontalAdvance(QStringLiteral("…"));
    // The middle is shortened only if at least three ellipsis widths remain for it: with 40 pixels
    // around it and a 10-pixel ellipsis, a room of 70 suffices, while 69 cuts the whole text at
    // its end.
    if (!middle.isEmpty() && aroundWidth + 3 * ellipsisWidth <= room)
        return before + metrics.elidedText(middle, Qt::ElideMiddle, room - aroundWidth) + after;
    return metrics.elidedText(whole, Qt::ElideRight, room);
}

StatusLine::StatusLine(QWidget *parent)
    : QLineEdit(parent) {
    setReadOnly(true);
}

void StatusLine::showStatus(const QString &before, const QString &middle, const QString &after) {
    m_before = before;
    m_middle = middle;
    m_after = after;
    fit();
}

int StatusLine::room() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    // With no text margins, contents 200 pixels wide leave 196.
    return contents.width() - margins.left() - margins.right() - 2 * LineEditTextMargin;
}

void StatusLine::resizeEvent(QResizeEvent *event) {
    QLineEdit::resizeEvent(event);
    fit();
}

void StatusLine::changeEvent(QEvent *event) {
    QLineEdit::changeEvent(event);
    // Either change can alter the text's width or the room without a resize.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

void StatusLine::fit() {
    const QString whole = wholeText();
    setText(FitAround(m_before, m_middle, m_after, fontMetrics(), room()));
    setToolTip(whole);
    // setText leaves the cursor at the end, which would scroll an overlong text away from its
    // beginning.
    setCursorPosition(0);
}

} // namespace tarvelo
