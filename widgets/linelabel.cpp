#include "widgets/linelabel.h"

#include <QFontMetrics>
#include <QLabel>

namespace tarvelo {

void PlaceOneLineLabel(QLabel *label, QPoint textTop, int width) {
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QSize hint = label->sizeHint();
    const QFontMetrics metrics(label->font());
    // The glyphs' box, relative to the baseline: its top is above it.
    const QRect glyphs = metrics.tightBoundingRect(label->text());
    const int blank = qMax(0, label->contentsRect().top() + metrics.ascent() + glyphs.top());
    label->setGeometry(textTop.x(), textTop.y() - blank, width > 0 ? width : hint.width(),
                       qMax(13, hint.height()));
}

} // namespace tarvelo
