#include "transmitter.h"

#include "commlog.h"
#include "link/linkcontroller.h"
#include "link/networklink.h"
#include "link/seriallink.h"

#include <QByteArray>

namespace tarvelo {

Transmitter::Transmitter(const LinkController &controller, SerialLink &serial, NetworkLink &network,
                         CommLog &log)
    : m_controller(controller)
    , m_serial(serial)
    , m_network(network)
    , m_log(log) {}

void Transmitter::SendFrame(Frame &frame) {
    if (!m_controller.linkUp())
        return;
    frame[6] = FrameChecksum(frame);
    m_log.LogSentFrame(frame);

    const QByteArray bytes(reinterpret_cast<const char *>(frame.data()), qsizetype(frame.size()));
    // Nothing still waiting is discarded: a frame queued behind the
    // previous one leaves whole, after it.
    if (m_controller.view().serialTicked)
        m_serial.write(bytes);
    if (m_controller.view().networkTicked)
        m_network.send(bytes);
}

} // namespace tarvelo
