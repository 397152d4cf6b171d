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

void JoystickPoller::poll() {}
void JoystickPoller::searchDevice() {}
bool JoystickPoller::openDevice(int) {
    return false;
}
void JoystickPoller::loseDevice() {}
void JoystickPoller::closeDevice() {}
void JoystickPoller::readDevice() {}
StickInput JoystickPoller::readInput() const {
    return {};
}
quint32 JoystickPoller::readButtons() const {
    return 0;
}

} // namespace tarvelo
