#pragma once

#include <QPushButton>

namespace tarvelo {

// A direction button of the pad: it drives the head while a mouse button
// (any of them) is held on it. The keyboard does nothing with it.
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
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
};

} // namespace tarvelo
