/*
 * Lays out the seven-byte command frames for the head, tells movements and stops apart from other
 * frames, and turns frames into wire bytes or hex text. Each command builder ends in BuildFrame,
 * which puts the sync byte in front and fills the checksum last. The functions keep no state, so a
 * frame depends on the arguments alone.
 */
#include "protocol/frame.h"

namespace tarvelo {

namespace {

constexpr quint8 HighByte(quint16 value) {
    return quint8(value >> 8);
}
constexpr quint8 LowByte(quint16 value) {
    return quint8(value & 0xFF);
}

} // namespace

// The remainder keeps the low byte of the sum: bytes 01 00 4B 8C 9F add up to 375, which gives 119
// (0x77).
quint8 FrameChecksum(const Frame &frame) {
    // The sync byte takes no part; the sum of five bytes is at most 1275.
    int sum = 0;
    for (int i = 1; i <= 5; ++i)
        sum += frame[i];
    return quint8(sum % 256);
}

// The direction bits together are 0x1E, so up-left (0x0C) passes, while the preset, lamp, track
// and position commands here all have bit 0 set and fail. The speeds are not looked at: a movement
// at speed 0 still counts as one.
bool IsMoveFrame(const Frame &frame) {
    constexpr quint8 directions = DirPan | DirTilt;
    return frame[2] == 0x00 && frame[3] != 0x00 && (frame[3] & ~directions) == 0;
}

// Command byte 1 has to be checked too: the schedule on and off frames are zero everywhere else
// between address and checksum.
bool IsStopFrame(const Frame &frame) {
    return frame[2] == 0x00 && frame[3] == 0x00 && frame[4] == 0x00 && frame[5] == 0x00;
}

// The length is passed because frames contain zero bytes, which would otherwise end the data
// early.
QByteArray FrameBytes(const Frame &frame) {
    return QByteArray(reinterpret_cast<const char *>(frame.data()), qsizetype(frame.size()));
}

Frame BuildFrame(quint8 address, quint8 cmd1, quint8 cmd2, quint8 data1, quint8 data2) {
    Frame frame{FrameSync, address, cmd1, cmd2, data1, data2, 0};
    frame[6] = FrameChecksum(frame);
    return frame;
}

// Up (0x08) with speeds 32 and 16 carries 0 and 16. With no direction bits both speeds become 0
// and the frame equals StopFrame.
Frame MoveFrame(quint8 address, quint8 directionBits, quint8 panSpeed, quint8 tiltSpeed) {
    const quint8 pan = (directionBits & DirPan) ? panSpeed : 0;
    const quint8 tilt = (directionBits & DirTilt) ? tiltSpeed : 0;
    return BuildFrame(address, 0x00, directionBits, pan, tilt);
}

Frame StopFrame(quint8 address) {
    return BuildFrame(address, 0x00, 0x00, 0x00, 0x00);
}

Frame SetPresetFrame(quint8 address, quint8 preset) {
    return BuildFrame(address, 0x00, 0x03, 0x00, preset);
}

Frame CallPresetFrame(quint8 address, quint8 preset) {
    return BuildFrame(address, 0x00, 0x07, 0x00, preset);
}

Frame DeletePresetFrame(quint8 address, quint8 preset) {
    return BuildFrame(address, 0x00, 0x05, 0x00, preset);
}

Frame CallTrackFrame(quint8 address, quint8 track) {
    return BuildFrame(address, 0x00, 0x4F, 0x01, track);
}

Frame LampOnFrame(quint8 address) {
    return BuildFrame(address, 0x00, 0x09, 0x00, 0x02);
}

Frame LampOffFrame(quint8 address) {
    return BuildFrame(address, 0x00, 0x0B, 0x00, 0x02);
}

Frame CruiseStartFrame(quint8 address) {
    return CallPresetFrame(address, 99);
}

// The high byte goes first: 35999 is 0x8C9F, so the data bytes are 8C and 9F.
Frame SetPanPositionFrame(quint8 address, quint16 hundredths) {
    return BuildFrame(address, 0x00, 0x4B, HighByte(hundredths), LowByte(hundredths));
}

Frame SetTiltPositionFrame(quint8 address, quint16 hundredths) {
    return BuildFrame(address, 0x00, 0x4D, HighByte(hundredths), LowByte(hundredths));
}

Frame QueryPanFrame(quint8 address) {
    return BuildFrame(address, 0x00, 0x51, 0x00, 0x00);
}

Frame QueryTiltFrame(quint8 address) {
    return BuildFrame(address, 0x00, 0x53, 0x00, 0x00);
}

Frame ScheduleOnFrame(quint8 address) {
    return BuildFrame(address, 0x02, 0x00, 0x00, 0x00);
}

Frame ScheduleOffFrame(quint8 address) {
    return BuildFrame(address, 0x04, 0x00, 0x00, 0x00);
}

// The high half of a byte comes first, so 0x4B gives "4B ". The space after the last byte stays,
// and a count of 0 gives an empty text.
QString ByteText(const quint8 *bytes, qsizetype count) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(count * 3);
    for (qsizetype i = 0; i < count; ++i) {
        text += QLatin1Char(Digits[bytes[i] >> 4]);
        text += QLatin1Char(Digits[bytes[i] & 0x0F]);
        text += QLatin1Char(' ');
    }
    return text;
}

QString ByteText(const Frame &frame) {
    return ByteText(frame.data(), qsizetype(frame.size()));
}

} // namespace tarvelo
