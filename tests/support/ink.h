#pragma once

// Where a widget's drawing has ink: read from its picture as it draws it.

#include <QImage>
#include <QWidget>

namespace tarvelo::testing {

// The first line of the widget's picture (from its top) on which anything
// darker than its background is drawn; -1 if nothing is.
inline int InkTop(QWidget *widget) {
    const QImage picture = widget->grab().toImage();
    const int background = qGray(picture.pixel(picture.width() - 1, picture.height() - 1));
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qGray(picture.pixel(x, y)) < background - 64)
                return y;
        }
    }
    return -1;
}

} // namespace tarvelo::testing
