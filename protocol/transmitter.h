#pragma once

#include "protocol/frame.h"

#include <functional>
#include <vector>

namespace tarvelo {

class CommLog;
class LinkChoice;

// Who asked for a frame, for the record of what was sent: the operator at
// the window, the schedule at its time, the schedule late (a time that came
// while the link was down), or a joystick.
enum class FrameOrigin { Operator, Schedule, LateSchedule, Joystick };

// What became of a frame handed to SendFrame: it went out on a live link,
// it was dropped because no link is up, or the link failed to take it (the
// far end had hung up, the system refused the bytes, the link went down
// while they were written).
enum class SendOutcome { Sent, NoLink, LinkFailed };

// The single transmit path: every command frame of the program goes out
// through SendFrame.
class Transmitter {
public:
    // Told of every frame handed to SendFrame and what became of it, once
    // that is settled (a frame that went out is in the log by then).
    using Observer =
        std::function<void(const Frame &frame, FrameOrigin origin, SendOutcome outcome)>;

    Transmitter(const LinkChoice &links, CommLog &log);

    void addObserver(Observer observer) { m_observers.push_back(std::move(observer)); }

    // Drops the frame unless the link indicator reads "断开连接". Otherwise
    // writes the checksum into byte 6 and its seven bytes, in order, to the
    // chosen transport; only a frame the live link took is logged as sent
    // and changes what the head is taken to do.
    SendOutcome SendFrame(Frame &frame, FrameOrigin origin = FrameOrigin::Operator);
    // True while the link indicator reads "断开连接".
    bool linkUp() const;
    // A frame handed over now would go out: the link is up and its far end
    // has not hung up unseen.
    bool linkCarriesFrames() const;

private:
    SendOutcome settled(const Frame &frame, FrameOrigin origin, SendOutcome outcome);

    const LinkChoice &m_links;
    CommLog &m_log;
    std::vector<Observer> m_observers;
};

} // namespace tarvelo
