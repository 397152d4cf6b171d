#include "motion/headmotion.h"

#include "protocol/headcommands.h"

namespace tarvelo {

namespace {

FrameOrigin OriginOf(MotionSource source) {
    return source == MotionSource::Stick ? FrameOrigin::Joystick : FrameOrigin::Operator;
}

} // namespace

HeadMotion::HeadMotion(HeadCommands &commands, QObject *parent)
    : QObject(parent)
    , m_commands(commands) {
    connect(&m_commands, &HeadCommands::cruiseChanged, this, &HeadMotion::cruiseChanged);
    connect(&m_commands, &HeadCommands::frameSent, this, &HeadMotion::frameSent);
}

void HeadMotion::padHeld(quint8 directionBits) {
    report(MotionSource::Pad, {directionBits}, true);
}

void HeadMotion::padLetGo() {
    const bool wasHeld = hold(MotionSource::Pad).wish.bits != 0;
    report(MotionSource::Pad, {}, false);
    // A release whose press never came here still stops a head that nothing
    // holds, as every release of the pad does.
    if (!wasHeld && !m_driving)
        sendStop(FrameOrigin::Operator);
}

void HeadMotion::keyPressed(quint32 id, quint8 directionBits) {
    if (m_keys.isDown(id))
        return;
    m_keys.press(id, directionBits);
    report(MotionSource::Keys, {m_keys.direction()}, true);
}

void HeadMotion::keyReleased(quint32 id) {
    if (m_keys.release(id))
        report(MotionSource::Keys, {m_keys.direction()}, false);
}

void HeadMotion::keysLetGo() {
    m_keys.releaseAll();
    report(MotionSource::Keys, {}, false);
}

void HeadMotion::stickMoved(quint8 directionBits, quint8 panSpeed, quint8 tiltSpeed) {
    report(MotionSource::Stick, {directionBits, panSpeed, tiltSpeed}, false);
}

// A press takes hold anew even while the source already holds (a second key
// of the keys): the operator's latest act drives.
void HeadMotion::report(MotionSource source, const Wish &wish, bool pressed) {
    Hold &held = hold(source);
    const bool wasHeld = held.wish.bits != 0;
    held.wish = wish;
    if (!wish.bits) {
        held.silenced = false;
    } else if (!wasHeld || pressed) {
        held.since = ++m_holdCount;
        held.silenced = m_commands.autoCruiseActive();
    }
    follow(OriginOf(source));
}

std::optional<MotionSource> HeadMotion::driver() const {
    std::optional<MotionSource> latest;
    for (const MotionSource source : {MotionSource::Pad, MotionSource::Keys, MotionSource::Stick}) {
        const Hold &held = hold(source);
        if (held.wish.bits && !held.silenced && (!latest || held.since > hold(*latest).since))
            latest = source;
    }
    return latest;
}

// Sends what the driver asks for once it differs from what was last asked:
// a change of driver hands over without a stop in between, and only the last
// source to let go stops the head.
void HeadMotion::follow(FrameOrigin origin) {
    std::optional<Drive> next;
    if (const auto source = driver())
        next = Drive{*source, hold(*source).since, hold(*source).wish};
    if (next == m_driving)
        return;
    const bool wasDriving = m_driving.has_value();
    m_driving = next;
    showPad();
    if (next)
        sendMovement(*next);
    else if (wasDriving)
        sendStop(origin);
}

// Nothing is sent: the caller's own frame (a stop, the cruise start) takes
// the place of the movement.
void HeadMotion::silenceAll() {
    m_keys.silenceHeld();
    hold(MotionSource::Keys).wish = {m_keys.direction()};
    for (Hold &held : m_holds) {
        if (held.wish.bits)
            held.silenced = true;
    }
    m_driving.reset();
    showPad();
}

void HeadMotion::cruiseChanged(bool active) {
    m_keys.setLocked(active);
    if (active)
        silenceAll();
}

void HeadMotion::stopIfMoving() {
    silenceAll();
    stopMoving(std::nullopt, FrameOrigin::Operator);
}

void HeadMotion::showPad() {
    const quint8 shown =
        m_driving && m_driving->source != MotionSource::Stick ? m_driving->wish.bits : 0;
    if (shown == m_padShows)
        return;
    m_padShows = shown;
    emit padShowsChanged(shown);
}

void HeadMotion::sendMovement(const Drive &drive) {
    const FrameOrigin origin = OriginOf(drive.source);
    const auto address = m_commands.DeviceAddress();
    // The fields of the axes it moves are read, and marked, for the stick's
    // movement too: it moves at its share of them.
    const auto speeds = m_commands.fieldSpeeds(drive.wish.bits);
    if (!address || !speeds) {
        // Another movement was asked for: the one still running must not
        // go on unseen.
        stopMoving(std::nullopt, origin);
        return;
    }
    const bool ownSpeeds = drive.source == MotionSource::Stick;
    // A head moving at another device number (changed meanwhile) stops
    // first: it is no longer the one being steered.
    stopMoving(*address, origin);
    m_commands.SendFrame(MoveFrame(*address, drive.wish.bits,
                                   ownSpeeds ? drive.wish.pan : speeds->pan,
                                   ownSpeeds ? drive.wish.tilt : speeds->tilt),
                         origin);
}

// Also where the movement went, if the device number changed or cannot be
// read since.
void HeadMotion::sendStop(FrameOrigin origin) {
    if (const auto address = m_commands.DeviceAddress()) {
        m_commands.SendFrame(StopFrame(*address), origin);
        stopMoving(*address, origin);
    } else {
        stopMoving(std::nullopt, origin);
    }
}

void HeadMotion::stopMoving(std::optional<quint8> except, FrameOrigin origin) {
    const std::bitset<256> moving = m_moving;
    for (int address = 0; address < int(moving.size()); ++address) {
        if (moving.test(address) && address != except)
            m_commands.SendFrame(StopFrame(quint8(address)), origin);
    }
}

// Whoever sent it: 停止巡迹, the cruise's cancel and the schedule's stop
// stop the head as a let-go does.
void HeadMotion::frameSent(const Frame &frame) {
    if (IsMoveFrame(frame))
        m_moving.set(frame[1]);
    else if (IsStopFrame(frame))
        m_moving.reset(frame[1]);
}

} // namespace tarvelo
