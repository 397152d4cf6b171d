#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

namespace tarvelo {

// One command to the head: sync 0xFF, address, two command bytes, two data
// bytes and an additive checksum of bytes 1 to 5.
using Frame = std::array<quint8, 7>;

inline constexpr quint8 FrameSync = 0xFF;

// A frame that waits for the device address, which is read afresh at the
// moment the frame is sent.
using FrameBuilder = std::function<Frame(quint8 address)>;

// Bits of command byte 2 (frame byte 3) for manual motion, and the two
// axes they move.
enum DirectionBit : quint8 {
    DirRight = 0x02,
    DirLeft = 0x04,
    DirUp = 0x08,
    DirDown = 0x10,
};
inline constexpr quint8 DirPan = DirLeft | DirRight;
inline constexpr quint8 DirTilt = DirUp | DirDown;

quint8 FrameChecksum(const Frame &frame);

// A manual movement (command 1 zero, command 2 nothing but direction bits)
// and the all-zero stop that ends it.
bool IsMoveFrame(const Frame &frame);
bool IsStopFrame(const Frame &frame);

// The seven bytes as they go on the wire.
QByteArray FrameBytes(const Frame &frame);

// Bytes 0 to 5 as given, byte 6 the checksum.
Frame BuildFrame(quint8 address, quint8 cmd1, quint8 cmd2, quint8 data1, quint8 data2);

// Movement with the given direction bits. A pure tilt movement carries 0 as
// pan speed and a pure pan movement 0 as tilt speed, whatever was passed.
Frame MoveFrame(quint8 address, quint8 directionBits, quint8 panSpeed, quint8 tiltSpeed);
Frame StopFrame(quint8 address);
Frame SetPresetFrame(quint8 address, quint8 preset);
Frame CallPresetFrame(quint8 address, quint8 preset);
Frame DeletePresetFrame(quint8 address, quint8 preset);
Frame CallTrackFrame(quint8 address, quint8 track);
Frame LampOnFrame(quint8 address);
Frame LampOffFrame(quint8 address);
Frame CruiseStartFrame(quint8 address); // call preset 99
Frame SetPanPositionFrame(quint8 address, quint16 hundredths);
Frame SetTiltPositionFrame(quint8 address, quint16 hundredths);
Frame QueryPanFrame(quint8 address);
Frame QueryTiltFrame(quint8 address);
Frame ScheduleOnFrame(quint8 address);
Frame ScheduleOffFrame(quint8 address);

// "FF 01 00 07 00 05 0D ": two uppercase hex digits and one space per byte.
QString ByteText(const quint8 *bytes, qsizetype count);
QString ByteText(const Frame &frame);

} // namespace tarvelo
