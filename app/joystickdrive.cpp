#include "joystickdrive.h"

#include "protocol/texttobyte.h"

#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace tarvelo {

JoystickDrive::JoystickDrive(Path path, QWidget *window)
    : QObject(window)
    , m_path(std::move(path))
    , m_poller(this)
    , m_presence(this)
    , m_startTimer(this) {
    m_clock.start();
    // A timer of the window's, so that leaving the program stops it too.
    m_startTimer.setSingleShot(true);
    connect(&m_startTimer, &QTimer::timeout, this, &JoystickDrive::startWhenPresent);
    connect(&m_presence, &JoystickPresence::changed, this, &JoystickDrive::startWhenPresent);
    window->installEventFilter(this);
    connect(&m_poller, &JoystickPoller::attached, this, [this] { m_mapper.attach(); });
    connect(&m_poller, &JoystickPoller::detached, this,
            [this] { send(m_mapper.detach(m_clock.elapsed())); });
    connect(&m_poller, &JoystickPoller::reading, this, &JoystickDrive::onReading);
    connect(&m_poller, &JoystickPoller::buttonPressed, this, &JoystickDrive::onButton);
}

bool JoystickDrive::eventFilter(QObject *watched, QEvent *event) {
    if (watched != parent())
        return false;
    // Loading SDL and finding the devices wait until the window's first
    // frame is out: right after its first paint, or a while after it was
    // shown if it is not painted (shown minimised).
    if (event->type() == QEvent::Show && !m_startTimer.isActive()) {
        m_startTimer.start(StartAfterShowMs);
    } else if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        m_startTimer.start(0);
    }
    return false;
}

void JoystickDrive::startWhenPresent() {
    // Once started, SDL finds devices that come and go on its own.
    if (m_presence.mayBePresent() || !m_presence.watch()) {
        m_presence.stop();
        m_poller.start();
    }
}

void JoystickDrive::onReading(const StickInput &input) {
    m_mapper.setLocked(m_path.cruiseRuns());
    send(m_mapper.reading(input, limits(), m_clock.elapsed()));
}

void JoystickDrive::onButton(JoystickButton button) {
    m_path.sendWithAddress(button == JoystickButton::LampOn ? LampOnFrame : LampOffFrame);
}

void JoystickDrive::send(const std::optional<Motion> &motion) {
    if (!motion)
        return;
    if (motion->isStop()) {
        m_path.sendWithAddress(StopFrame);
        return;
    }
    // A speed field that is no byte stops the move, as it stops a press.
    const auto fieldOk = [this](bool used, QComboBox *field) {
        return !used || m_path.fieldByte(field);
    };
    const bool panOk = fieldOk(motion->bits & (DirLeft | DirRight), m_path.panSpeed);
    const bool tiltOk = fieldOk(motion->bits & (DirUp | DirDown), m_path.tiltSpeed);
    if (panOk && tiltOk)
        m_path.sendWithAddress(
            [m = *motion](quint8 address) { return MoveFrame(address, m.bits, m.pan, m.tilt); });
}

SpeedLimits JoystickDrive::limits() const {
    // Read unmarked: the field is marked only when a move needs it.
    const auto limit = [](QComboBox *field) {
        return TextToByte(field->currentText()).value_or(0);
    };
    return {limit(m_path.panSpeed), limit(m_path.tiltSpeed)};
}

} // namespace tarvelo
