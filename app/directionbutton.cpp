#include "app/directionbutton.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tarvelo {

// The base class would take the left button only, and draw the button
// released while the pointer is off it, although the head is still moving.
void DirectionButton::mousePressEvent(QMouseEvent *event) {
    event->accept();
    emit held();
}

void DirectionButton::mouseReleaseEvent(QMouseEvent *event) {
    // Delivered here even when the pointer has left the button meanwhile,
    // because the press grabbed the mouse.
    event->accept();
    emit letGo();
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

} // namespace tarvelo
