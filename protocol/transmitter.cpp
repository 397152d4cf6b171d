/*
 * Sends frames over the connected link and remembers, by address, where a movement is still
 * running. SendFrame updates that record from each frame it writes, and the stop methods walk it
 * and send their stops back through SendFrame.
 */
#include "transmitter.h"

#include "commlog.h"
#include "devicelink.h"

#include <QByteArray>

namespace tarvelo {

Transmitter::Transmitter(const LinkChoice &links, CommLog &log)
    : m_links(links)
    , m_log(log) {}

bool Transmitter::linkUp() const {
    return m_links.connectedLink() != nullptr;
}

void Transmitter::SendFrame(Frame &frame, FrameOrigin origin) {
    DeviceLink *link = m_links.connectedLink();
    if (!link)
        return;
    frame[6] = FrameChecksum(frame);
    m_log.LogSentFrame(frame);

    // Nothing still waiting is discarded: a frame queued behind the
    // previous one leaves whole, after it.
    link->send(FrameBytes(frame));
    // Other frames, such as presets or queries, leave the address's bit as it was.
    if (IsMoveFrame(frame))
        m_moving.set(frame[1]);
    else if (IsStopFrame(frame))
        m_moving.reset(frame[1]);
    if (m_observer)
        m_observer(frame, origin);
}

void Transmitter::stopIfMoving(FrameOrigin origin) {
    stopMoving(std::nullopt, origin);
}

void Transmitter::stopOthersIfMoving(quint8 address, FrameOrigin origin) {
    stopMoving(address, origin);
}

void Transmitter::stopMoving(std::optional<quint8> except, FrameOrigin origin) {
    if (!m_links.connectedLink())
        return;
    // The counter is an int because a quint8 would wrap after 255 and never reach 256.
    for (int address = 0; address < int(m_moving.size()); ++address) {
        // An empty `except` equals no address, so nothing is skipped.
        if (!m_moving.test(address) || address == except)
            continue;
        Frame stop = StopFrame(quint8(address));
        SendFrame(stop, origin);
    }
}

} // namespace tarvelo
