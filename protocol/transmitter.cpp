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
    if (m_observer)
        m_observer(frame, origin);
}

} // namespace tarvelo
