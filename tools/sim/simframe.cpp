/*
 * Builds the simulator's seven-byte frames and writes bytes as hex text.
 */
#include "tools/sim/simframe.h"

namespace tarvelo::sim {

quint8 FrameChecksum(const Frame &frame) {
    // The sync byte stays out of the sum, and the mask keeps the low eight bits: 0xF0 + 0x20 +
    // 0x05 = 0x115 gives 0x15.
    unsigned sum = 0;
    for (int i = 1; i <= 5; ++i)
        sum += frame[i];
    return static_cast<quint8>(sum & 0xFF);
}

Frame MakeFrame(quint8 address, quint8 cmd1, quint8 cmd2, quint8 data1, quint8 data2) {
    // The last byte can start as 0, since the checksum never reads it.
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

} // namespace tarvelo::sim
