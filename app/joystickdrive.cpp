#include "app/joystickdrive.h"

#include "app/firstframe.h"

#include "motion/headmotion.h"

#include <QWidget>

#include <algorithm>

namespace tarvelo {

JoystickDrive::JoystickDrive(HeadCommands &commands, HeadMotion &motion, QWidget *window)
    : QObject(window)
    , m_commands(commands)
    , m_motion(motion)
    , m_poller(this)
    , m_presence(this)
    , m_heldBack(this) {
    m_clock.start();
    m_heldBack.setSingleShot(true);
    m_heldBack.setTimerType(Qt::PreciseTimer);
    connect(&m_heldBack, &QTimer::timeout, this, &JoystickDrive::offerAgain);
    // A speed field changed under a stick held still: the head takes the
    // new speed, or stops if the field is no byte.
    connect(&m_commands, &HeadCommands::fieldChanged, this, [this](CommandField field) {
        if (field == CommandField::PanSpeed || field == CommandField::TiltSpeed)
            offerAgain();
    });
    // Loading SDL and finding the devices wait until the window is out.
    FirstFrame::Then(window, this, [this] { startWhenPresent(); });
    connect(&m_presence, &JoystickPresence::changed, this, &JoystickDrive::startWhenPresent);
    connect(&m_poller, &JoystickPoller::attached, this, [this] { m_mapper.attach(); });
    connect(&m_poller, &JoystickPoller::detached, this, [this] {
        m_heldBack.stop();
        m_lastReading.reset();
        report(m_mapper.detach(m_clock.elapsed()));
    });
    connect(&m_poller, &JoystickPoller::reading, this, &JoystickDrive::onReading);
    connect(&m_poller, &JoystickPoller::buttonPressed, this, &JoystickDrive::onButton);
}

void JoystickDrive::startWhenPresent() {
    // Once started, SDL finds devices that come and go on its own.
    if (m_presence.mayBePresent() || !m_presence.watch()) {
        m_presence.stop();
        m_poller.start();
    }
}

void JoystickDrive::onReading(const StickInput &input) {
    m_lastReading = input;
    const qint64 now = m_clock.elapsed();
    report(m_mapper.reading(input, limits(), now));
    if (const auto until = m_mapper.heldBackUntil())
        m_heldBack.start(int(std::max<qint64>(*until - now, 0)));
    else
        m_heldBack.stop();
}

void JoystickDrive::offerAgain() {
    if (m_lastReading)
        onReading(*m_lastReading);
}

void JoystickDrive::onButton(JoystickButton button) {
    m_commands.sendWithAddress(button == JoystickButton::LampOn ? LampOnFrame : LampOffFrame,
                               FrameOrigin::Joystick);
}

void JoystickDrive::report(const std::optional<Motion> &motion) {
    if (motion)
        m_motion.stickMoved(motion->bits, motion->pan, motion->tilt);
}

SpeedLimits JoystickDrive::limits() const {
    // Read unmarked: the field is marked only when a move needs it.
    return {m_commands.peekByte(CommandField::PanSpeed).value_or(0),
            m_commands.peekByte(CommandField::TiltSpeed).value_or(0)};
}

} // namespace tarvelo
