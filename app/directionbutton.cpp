#include "directionbutton.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tarvelo {

void DirectionButton::holdFromKey() {
    hold();
}

void DirectionButton::letGoFromKey() {
    if (m_held)
        release();
}

void DirectionButton::showReleased() {
    m_held = false;
    setDown(false);
}

void DirectionButton::hold() {
    m_held = true;
    setDown(true);
    emit held();
}

void DirectionButton::release() {
    m_held = false;
    setDown(false);
    emit letGo();
}

// The base class would draw the press for the left button only, and draw
// the button released while the pointer is off it, although the head is
// still moving: every mouse button presses, and the look follows the hold.
void DirectionButton::mousePressEvent(QMouseEvent *event) {
    event->accept();
    hold();
}

void DirectionButton::mouseReleaseEvent(QMouseEvent *event) {
    // Delivered here even when the pointer has left the button meanwhile,
    // because the press grabbed the mouse.
    event->accept();
    release();
}

void DirectionButton::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
}

void DirectionButton::keyPressEvent(QKeyEvent *event) {
    event->ignore();
}

void DirectionButton::keyReleaseEvent(QKeyEvent *event) {
    event->ignore();
}

void DirectionButton::changeEvent(QEvent *event) {
    QPushButton::changeEvent(event);
    // The cruise lock: its own frame replaces the movement, no stop.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        showReleased();
}

} // namespace tarvelo
