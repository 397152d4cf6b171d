#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <array>

namespace tarvelo::sim {

// One command frame as it travels: 0xFF, address, two command bytes, two data
// bytes and the sum of bytes 1 to 5 modulo 256.
using Frame = std::array<quint8, 7>;

inline constexpr quint8 SyncByte = 0xFF;

quint8 FrameChecksum(const Frame &frame);
// Fills in the checksum of bytes 0 to 5.
Frame MakeFrame(quint8 address, quint8 cmd1, quint8 cmd2, quint8 data1, quint8 data2);
QByteArray FrameBytes(const Frame &frame);
// "FF 00 00 4B 23 28 96": two uppercase hex digits per byte, spaces between.
QString HexText(QByteArrayView bytes);
QString HexText(const Frame &frame);
QString HexByte(quint8 byte);

} // namespace tarvelo::sim
