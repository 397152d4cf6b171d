#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tarvelo {

// The top-left corner of a window of the given outer size (frame included)
// at the centre of the screen area: (screen width - outer width) / 2 from
// the screen's left edge, (screen height - outer height) / 2 from its top.
// The corner stands no further left or up than the screen's available area
// (the screen without the system's panels) begins, so that a window larger
// than the screen has its title bar and its left side within reach.
QPoint CentredTopLeft(const QRect &screen, const QRect &available, const QSize &outer);

// Puts a top-level window at the centre of its screen, measured with its
// frame. Until the window system has framed the window, its frame is taken
// to be that of another window of the program on the screen (the title
// bars match), or none; once its own frame is known, the window is centred
// again on it, unless it has been moved meanwhile.
void CentreWindow(QWidget *window);

} // namespace tarvelo
