#include "tools/sim/placement.h"

#include <algorithm>

namespace tarvelo::sim {

namespace {

// Room left between the two windows for their frames.
constexpr int Gap = 8;

} // namespace

QRect PlaceBeside(const QRect &screen, const QRect &available, const QSize &other,
                  const QSize &wanted, const QSize &minimum) {
    const QRect centred(screen.x() + (screen.width() - other.width()) / 2,
                        screen.y() + (screen.height() - other.height()) / 2, other.width(),
                        other.height());
    const int leftRoom = centred.left() - Gap - available.left();
    const int rightRoom = available.right() - centred.right() - Gap;
    const bool right = rightRoom >= leftRoom;
    const int room = right ? rightRoom : leftRoom;
    const int width = std::clamp(room, minimum.width(), std::max(minimum.width(), wanted.width()));
    const int height = std::min(wanted.height(), available.height());

    const int x = right ? std::min(centred.right() + 1 + Gap, available.right() + 1 - width)
                        : std::max(centred.left() - Gap - width, available.left());
    const int y = std::clamp(centred.center().y() - height / 2, available.top(),
                             available.bottom() + 1 - height);
    return QRect(x, y, width, height);
}

} // namespace tarvelo::sim
