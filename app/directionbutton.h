#pragma once

#include <QPushButton>

namespace tarvelo {

// A direction button of the pad: it drives the head while a mouse button
// (any of them) or a direction key holds it, and looks pressed as long as
// it drives. Keys typed while it has the focus do nothing with it; the
// direction keys reach it through the window's key driving.
class DirectionButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    // Held and let go by a key, along the mouse's road.
    void holdFromKey();
    void letGoFromKey();
    // Looks released and sends nothing: another button's movement, or
    // cruise, has taken over from this one's.
    void showReleased();

    bool isHeld() const { return m_held; }

signals:
    void held();
    void letGo();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void hold();
    void release();

    bool m_held = false;
};

} // namespace tarvelo
