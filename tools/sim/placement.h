#pragma once

#include <QRect>
#include <QSize>

namespace tarvelo::sim {

// Where the simulator's window goes so that it stays clear of another
// window of `other` size centred on `screen` (the program's own window):
// in the wider of the strips left and right of that window, as wide as the
// strip allows between `minimum` and `wanted`, level with its centre and
// within `available` (the screen less its panels). When the strip is
// narrower than `minimum`, the window keeps to the screen's edge and covers
// as little of the other as it can.
QRect PlaceBeside(const QRect &screen, const QRect &available, const QSize &other,
                  const QSize &wanted, const QSize &minimum);

} // namespace tarvelo::sim
