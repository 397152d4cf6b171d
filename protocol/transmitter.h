#pragma once

#include "frame.h"

#include <functional>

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

private:
    const LinkChoice &m_links;
    CommLog &m_log;
    SentObserver m_observer;
};

} // namespace tarvelo
