/*
 * Lets the style draw the button without its caption, then draws the caption itself, broken at
 * blanks if too wide.
 */
#include "app/wrappingbutton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace tarvelo {

void WrappingButton::paintEvent(QPaintEvent *) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Otherwise the style would draw the caption as well, under the one drawn below.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(palette().color(group, QPalette::ButtonText));
    // Three pixels stay free on each side: a button 100 wide leaves 94.
    const QRect area = rect().adjusted(3, 3, -3, -3);
    QString caption = text();
    // Chinese text may break anywhere; break only at the blanks.
    if (fontMetrics().horizontalAdvance(caption) > area.width())
        caption = caption.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char('\n'));
    painter.drawText(area, Qt::AlignCenter, caption);
}

} // namespace tarvelo
