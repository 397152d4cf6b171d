#include "tools/sim/framereader.h"

#include <algorithm>

namespace tarvelo::sim {

quint8 FrameChecksum(const Frame &frame) {
    unsigned sum = 0;
    for (int i = 1; i <= 5; ++i)
        sum += frame[i];
    return static_cast<quint8>(sum & 0xFF);
}

Frame MakeFrame(quint8 address, quint8 cmd1, quint8 cmd2, quint8 data1, quint8 data2) {
    Frame frame{SyncByte, address, cmd1, cmd2, data1, data2, 0};
    frame[6] = FrameChecksum(frame);
    return frame;
}

QByteArray FrameBytes(const Frame &frame) {
    return QByteArray(reinterpret_cast<const char *>(frame.data()), qsizetype(frame.size()));
}

QString HexText(QByteArrayView bytes) {
    return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper());
}

QString HexText(const Frame &frame) {
    return HexText(FrameBytes(frame));
}

QString HexByte(quint8 byte) {
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

QString ReasonText(const Rejection &rejection) {
    switch (rejection.reason) {
    case RejectReason::NoSync:
        return QStringLiteral("no sync byte");
    case RejectReason::BadChecksum:
        return QStringLiteral("bad checksum (expected %1)").arg(HexByte(rejection.expected));
    case RejectReason::UnknownCommand:
        return QStringLiteral("unknown command");
    case RejectReason::WrongAddress:
        return QStringLiteral("address %1 is not ours (%2)")
            .arg(HexByte(quint8(rejection.bytes.size() > 1 ? rejection.bytes.at(1) : 0)),
                 HexByte(rejection.expected));
    case RejectReason::Incomplete:
        return QStringLiteral("incomplete frame");
    }
    return {};
}

bool IsCommand(quint8 cmd1, quint8 cmd2) {
    // Spelt out here rather than taken from the program's frame header: the
    // simulated head decodes independently of what it checks.
    constexpr quint8 DirectionBits = 0x02 | 0x04 | 0x08 | 0x10;
    switch (cmd1) {
    case 0x02: // schedule on
    case 0x04: // schedule off
        return cmd2 == 0x00;
    case 0x00:
        break;
    default:
        return false;
    }
    // Stop and the movements carry nothing but direction bits.
    if ((cmd2 & ~DirectionBits) == 0)
        return true;
    switch (cmd2) {
    case 0x03: // set, delete and call a preset
    case 0x05:
    case 0x07:
    case 0x09: // auxiliary on and off: the lamp
    case 0x0B:
    case 0x4B: // set pan and tilt
    case 0x4D:
    case 0x4F: // call a track
    case 0x51: // query pan and tilt
    case 0x53:
        return true;
    default:
        return false;
    }
}

namespace {

Frame FrameAt(const QByteArray &buffer, qsizetype pos) {
    Frame frame;
    for (qsizetype i = 0; i < qsizetype(frame.size()); ++i)
        frame[i] = quint8(buffer[pos + i]);
    return frame;
}

// Seven bytes from a 0xFF that cannot be a frame: they do not add up, or
// they add up by chance but name no command.
std::optional<Rejection> FalseStart(const Frame &frame) {
    const quint8 due = FrameChecksum(frame);
    if (frame[6] != due)
        return Rejection{FrameBytes(frame), RejectReason::BadChecksum, due};
    if (!IsCommand(frame[2], frame[3]))
        return Rejection{FrameBytes(frame), RejectReason::UnknownCommand};
    return std::nullopt;
}

} // namespace

QList<ReadItem> FrameReader::feed(QByteArrayView bytes) {
    m_buffer.append(bytes);
    QList<ReadItem> items;
    QByteArray skipped;
    auto reportSkipped = [&] {
        if (!skipped.isEmpty())
            items.append(Rejection{skipped, RejectReason::NoSync});
        skipped.clear();
    };

    const qsizetype size = m_buffer.size();
    const qsizetype frameSize = qsizetype(Frame().size());
    qsizetype pos = 0;
    while (pos < size) {
        if (quint8(m_buffer[pos]) != SyncByte) {
            if (pos >= m_shown)
                skipped.append(m_buffer[pos]);
            ++pos;
            continue;
        }
        if (size - pos < frameSize)
            break;
        reportSkipped();
        const Frame frame = FrameAt(m_buffer, pos);
        if (auto falseStart = FalseStart(frame)) {
            // The 0xFF may be a stray byte in front of a real frame: drop only
            // it and look for the next sync byte inside these seven.
            if (pos >= m_shown) {
                items.append(std::move(*falseStart));
                m_shown = pos + frameSize;
            }
            ++pos;
            continue;
        }
        pos += frameSize;
        if (frame[1] == m_address)
            items.append(frame);
        else
            items.append(Rejection{FrameBytes(frame), RejectReason::WrongAddress, m_address});
    }
    reportSkipped();
    m_buffer.remove(0, pos);
    m_shown = std::max<qsizetype>(0, m_shown - pos);
    return items;
}

std::optional<Rejection> FrameReader::discardPending() {
    if (m_buffer.isEmpty())
        return std::nullopt;
    Rejection dropped{m_buffer, RejectReason::Incomplete};
    m_buffer.clear();
    m_shown = 0;
    return dropped;
}

} // namespace tarvelo::sim
