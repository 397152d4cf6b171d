#pragma once

#include <QPushButton>

namespace tarvelo {

// A direction button of the pad: a mouse button (any of them) pressed on it
// holds it, and letting go lets go, wherever the pointer is by then. It only
// reports; whether it looks pressed is for the head's motion to say, so that
// it looks pressed as long as its direction drives (also from the keys).
// Keys typed while it has the focus do nothing with it; the direction keys
// reach the head through the window's key driving.
class DirectionButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

signals:
    void held();
    void letGo();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
};

} // namespace tarvelo
