#pragma once

#include <QByteArray>
#include <QString>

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
// foreign ones. Any length of chunk decodes.
std::optional<LogEntry> DecodeReply(const QByteArray &chunk);

// A position in hundredths of a degree as the log shows it, with " °":
// 9000 -> "90 °", 12340 -> "123.4 °", 5 -> "0.05 °".
QString AngleText(quint16 hundredths);

} // namespace tarvelo
