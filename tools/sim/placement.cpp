#include "tools/sim/placement.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tarvelo::sim {

namespace {

// Room left between the two windows for their frames.
constexpr int Gap = 8;

enum class Side { Right, Left, Below, Above };

qint64 Area(const QRect &rect) {
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

// The part of `available` on `side` of `other`, clear of it by the gap.
QRect Strip(const QRect &available, const QRect &other, Side side) {
    QRect strip = available;
    switch (side) {
    case Side::Right:
        strip.setLeft(other.right() + 1 + Gap);
        break;
    case Side::Left:
        strip.setRight(other.left() - 1 - Gap);
        break;
    case Side::Below:
        strip.setTop(other.bottom() + 1 + Gap);
        break;
    case Side::Above:
        strip.setBottom(other.top() - 1 - Gap);
        break;
    }
    return strip;
}

// `start` moved so that `length` from it stays within [low, high].
int Within(int start, int length, int low, int high) {
    return std::clamp(start, low, std::max(low, high + 1 - length));
}

// The window in the strip on `side`, or nothing when it does not fit there.
std::optional<QRect> InStrip(const QRect &available, const QRect &other, Side side,
                             const QSize &wanted, const QSize &minimum) {
    const QRect strip = Strip(available, other, side);
    if (strip.width() < minimum.width() || strip.height() < minimum.height())
        return std::nullopt;
    const QSize size = wanted.expandedTo(minimum).boundedTo(strip.size());
    const QPoint centre = other.center();
    const int levelX =
        Within(centre.x() - size.width() / 2, size.width(), strip.left(), strip.right());
    const int levelY =
        Within(centre.y() - size.height() / 2, size.height(), strip.top(), strip.bottom());
    switch (side) {
    case Side::Right:
        return QRect(QPoint(strip.left(), levelY), size);
    case Side::Left:
        return QRect(QPoint(strip.right() + 1 - size.width(), levelY), size);
    case Side::Below:
        return QRect(QPoint(levelX, strip.top()), size);
    case Side::Above:
        return QRect(QPoint(levelX, strip.bottom() + 1 - size.height()), size);
    }
    return std::nullopt;
}

QRect InCorner(const QRect &available, const QRect &other, const QSize &minimum) {
    const QSize size = minimum.boundedTo(available.size());
    const int left = available.left();
    const int right = available.right() + 1 - size.width();
    const int top = available.top();
    const int bottom = available.bottom() + 1 - size.height();
    const std::array corners{QRect(QPoint(left, bottom), size), QRect(QPoint(right, bottom), size),
                             QRect(QPoint(left, top), size), QRect(QPoint(right, top), size)};
    // A corner later in the order wins only when it covers clearly less:
    // the odd pixel left over by centring is no reason to move.
    const qint64 slack = Area(QRect(QPoint(), size)) / 50;
    QRect best = corners.front();
    qint64 bestCovered = Area(best.intersected(other));
    for (const QRect &corner : corners) {
        const qint64 covered = Area(corner.intersected(other));
        if (covered + slack < bestCovered) {
            best = corner;
            bestCovered = covered;
        }
    }
    return best;
}

} // namespace

Placement PlaceBeside(const QRect &screen, const QRect &available, const QSize &other,
                      const QSize &wanted, const QSize &minimum) {
    const QRect centred(screen.x() + (screen.width() - other.width()) / 2,
                        screen.y() + (screen.height() - other.height()) / 2, other.width(),
                        other.height());
    std::optional<QRect> best;
    for (const Side side : {Side::Right, Side::Left, Side::Below, Side::Above}) {
        const auto place = InStrip(available, centred, side, wanted, minimum);
        if (place && (!best || Area(*place) > Area(*best)))
            best = place;
    }
    if (best)
        return {*best, false};
    const QRect corner = InCorner(available, centred, minimum);
    return {corner, corner.intersects(centred)};
}

} // namespace tarvelo::sim
