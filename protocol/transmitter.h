#pragma once

#include "frame.h"

namespace tarvelo {

class CommLog;
class LinkChoice;

// The single transmit path: every command frame of the program goes out
// through SendFrame.
class Transmitter {
public:
    Transmitter(const LinkChoice &links, CommLog &log);

    // Drops the frame silently unless the link indicator reads "断开连接".
    // Otherwise writes the checksum into byte 6, logs the frame and writes
    // its seven bytes, in order, to the chosen transport.
    void SendFrame(Frame &frame);

private:
    const LinkChoice &m_links;
    CommLog &m_log;
};

} // namespace tarvelo
