#pragma once

#include <QRect>
#include <QSize>

namespace tarvelo::sim {

// Where the simulator's window goes so that it stays clear of another
// window of `other` size centred on `screen` (the program's own window).
// Sizes and the result are outer ones, the window's frame included, and
// always within `available` (the screen less its panels).
//
// The window goes into the largest of the strips left of, right of, below or
// above that window that holds at least `minimum`, as large as the strip
// allows up to `wanted`, next to that window and level with its centre
// (right before left before below before above when they tie). Where no
// strip holds it, it goes on top of that window at `minimum` size, into the
// corner of `available` where it covers clearly the least of it, else the
// first of lower left (there it covers the program's About button rather
// than its controls), lower right, upper left and upper right; it must then
// stay above the other window, which would hide it otherwise.
struct Placement {
    QRect outer;
    bool onTop = false; // lies on the other window
};

Placement PlaceBeside(const QRect &screen, const QRect &available, const QSize &other,
                      const QSize &wanted, const QSize &minimum);

} // namespace tarvelo::sim
