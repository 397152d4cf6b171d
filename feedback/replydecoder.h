#pragma once

#include <QByteArray>
#include <QString>

#include <limits>
#include <optional>

namespace tarvelo {

struct LogEntry {
    QString label;
    QString content;
    bool operator==(const LogEntry &) const = default;
};

// One chunk of received bytes as at most one log entry: a pan angle
// (byte 3 = 0x59), a tilt angle (0x5B), the raw bytes of any other chunk
// that starts with 0xFF, or nothing for chunks under four bytes and
// foreign ones. Any length of chunk decodes; an angle chunk longer than
// 257 bytes gives its label with no angle.
//
// `room` is the longest content the log can keep (CommLog::contentRoom).
// The raw text of a longer chunk is built only for the bytes that exceed
// the room: an entry still too long to keep, which the log empties itself
// for as it would for the whole text, at a cost that does not grow with the
// chunk.
std::optional<LogEntry> DecodeReply(const QByteArray &chunk,
                                    qsizetype room = std::numeric_limits<qsizetype>::max());

// A position in hundredths of a degree as the log shows it, with " °":
// 9000 -> "90 °", 12340 -> "123.4 °", 5 -> "0.05 °".
QString AngleText(quint16 hundredths);

} // namespace tarvelo
