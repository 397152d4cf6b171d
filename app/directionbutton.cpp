#include "directionbutton.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tarvelo {

void DirectionButton::mousePressEvent(QMouseEvent *event) {
    // The base class draws the pressed look for the left button only.
    if (event->button() == Qt::LeftButton)
        QPushButton::mousePressEvent(event);
    event->accept();
    emit held();
}

void DirectionButton::mouseReleaseEvent(QMouseEvent *event) {
    // Delivered here even when the pointer has left the button meanwhile,
    // because the press grabbed the mouse.
    if (event->button() == Qt::LeftButton)
        QPushButton::mouseReleaseEvent(event);
    event->accept();
    emit letGo();
}

void DirectionButton::keyPressEvent(QKeyEvent *event) {
    event->ignore();
}

void DirectionButton::keyReleaseEvent(QKeyEvent *event) {
    event->ignore();
}

} // namespace tarvelo
