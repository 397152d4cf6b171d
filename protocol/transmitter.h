#pragma once

#include "frame.h"

#include <bitset>
#include <functional>
#include <optional>

namespace tarvelo {

class CommLog;
class LinkChoice;

// Who asked for a frame, for the record of what was sent: the operator at
// the window, the schedule at its time, the schedule late (a time that came
// while the link was down), or a joystick.
enum class FrameOrigin { Operator, Schedule, LateSchedule, Joystick };

// The single transmit path: every command frame of the program goes out
// through SendFrame.
class Transmitter {
public:
    // Told of every frame that went out, after it was written.
    using SentObserver = std::function<void(const Frame &frame, FrameOrigin origin)>;

    Transmitter(const LinkChoice &links, CommLog &log);

    void setSentObserver(SentObserver observer) { m_observer = std::move(observer); }

    // Drops the frame silently unless the link indicator reads "断开连接".
    // Otherwise writes the checksum into byte 6, logs the frame and writes
    // its seven bytes, in order, to the chosen transport.
    void SendFrame(Frame &frame, FrameOrigin origin = FrameOrigin::Operator);
    // True while the link indicator reads "断开连接".
    bool linkUp() const;

    // True while a movement went out to some address and no stop after it.
    bool headMayBeMoving() const { return m_moving.any(); }
    // A stop to every address that was told to move and not to stop, so
    // that the head never moves on unseen once the program lets go of the
    // link or a movement asked for cannot be sent. Nothing while no link
    // is up.
    void stopIfMoving(FrameOrigin origin = FrameOrigin::Operator);
    // The same for every address but one: the movements that a movement or
    // a stop to `address` would otherwise leave running elsewhere (the
    // device number changed while the head moved).
    void stopOthersIfMoving(quint8 address, FrameOrigin origin = FrameOrigin::Operator);

private:
    void stopMoving(std::optional<quint8> except, FrameOrigin origin);

    const LinkChoice &m_links;
    CommLog &m_log;
    SentObserver m_observer;
    // By address: a movement was the last motion frame sent there.
    std::bitset<256> m_moving;
};

} // namespace tarvelo
