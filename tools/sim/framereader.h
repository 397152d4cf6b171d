#pragma once

#include "tools/sim/simframe.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <variant>

namespace tarvelo::sim {

enum class RejectReason {
    NoSync,         // bytes before any 0xFF
    BadChecksum,    // a 0xFF whose seven bytes do not add up; only the 0xFF is dropped
    UnknownCommand, // seven bytes that add up but name no command; only the 0xFF is dropped
    WrongAddress,   // a sound frame for another device
    Incomplete,     // the stream ended inside a frame
};

struct Rejection {
    QByteArray bytes;
    RejectReason reason = RejectReason::NoSync;
    quint8 expected = 0; // the checksum that was due, or our own address
};

QString ReasonText(const Rejection &rejection);

// Whether bytes 2 and 3 of a frame name one of the device's commands,
// whatever its data bytes say.
bool IsCommand(quint8 cmd1, quint8 cmd2);

using ReadItem = std::variant<Frame, Rejection>;

// Cuts a byte stream into frames. The stream may arrive in any pieces; a
// frame split over several feeds is put together, several frames in one feed
// come out in order. The reader holds at most six bytes between feeds.
// Seven bytes from a 0xFF are a frame only if they add up and name a
// command; otherwise the 0xFF may be a stray byte or the start of a frame cut
// off, and the next frame is looked for from the byte after it.
class FrameReader {
public:
    explicit FrameReader(quint8 address = 0)
        : m_address(address) {}

    quint8 address() const { return m_address; }

    // Frames for this address and rejections, in stream order.
    QList<ReadItem> feed(QByteArrayView bytes);

    // Forgets a frame begun but not finished (the peer went away) and says
    // what was dropped.
    std::optional<Rejection> discardPending();
    qsizetype pendingSize() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
    // Bytes at the front of m_buffer that a false start (bad checksum or no
    // command) has already shown; they are not shown again when skipped.
    qsizetype m_shown = 0;
    quint8 m_address;
};

} // namespace tarvelo::sim
