#pragma once

#include <QPushButton>

namespace tarvelo {

// A button whose caption breaks onto a second line at its blanks when it
// does not fit on one, as the cruise toggle's large caption needs.
class WrappingButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tarvelo
