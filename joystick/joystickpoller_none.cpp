#include "joystick/joystickpoller.h"

// Built without SDL: there is nothing to read, and the window keeps its
// direction pad alone.

namespace tarvelo {

JoystickPoller::JoystickPoller(QObject *parent)
    : QObject(parent) {}

JoystickPoller::~JoystickPoller() = default;

bool JoystickPoller::start() {
    return false;
}

} // namespace tarvelo
