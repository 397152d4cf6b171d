#include "protocol/transmitter.h"

#include "protocol/commlog.h"
#include "protocol/devicelink.h"

#include <QByteArray>

namespace tarvelo {

Transmitter::Transmitter(const LinkChoice &links, CommLog &log)
    : m_links(links)
    , m_log(log) {}

bool Transmitter::linkUp() const {
    return m_links.connectedLink() != nullptr;
}

bool Transmitter::linkCarriesFrames() const {
    const DeviceLink *link = m_links.connectedLink();
    return link && link->peerStillThere();
}

SendOutcome Transmitter::SendFrame(Frame &frame, FrameOrigin origin) {
    DeviceLink *link = m_links.connectedLink();
    if (!link)
        return settled(frame, origin, SendOutcome::NoLink);
    frame[6] = FrameChecksum(frame);
    // Nothing still waiting is discarded: a frame queued behind the
    // previous one leaves whole, after it. A link that goes down while the
    // bytes are written (a reset the write runs into) did not take them.
    const bool taken =
        link->peerStillThere() && link->send(FrameBytes(frame)) && m_links.connectedLink() == link;
    if (!taken)
        return settled(frame, origin, SendOutcome::LinkFailed);
    m_log.LogSentFrame(frame);
    return settled(frame, origin, SendOutcome::Sent);
}

SendOutcome Transmitter::settled(const Frame &frame, FrameOrigin origin, SendOutcome outcome) {
    for (const Observer &observer : m_observers)
        observer(frame, origin, outcome);
    return outcome;
}

} // namespace tarvelo
