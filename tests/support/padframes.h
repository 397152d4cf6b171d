#pragma once

// The direction pad's frames as a window fresh from start-up sends them
// (address 00, both speeds 63), and the bytes a peer read cut into frames.

#include "hextext.h"

#include <QList>

namespace tarvelo::testing {

namespace StartUpFrames {
inline const QByteArray Up = Hex("FF 00 00 08 00 3F 47");
inline const QByteArray Down = Hex("FF 00 00 10 00 3F 4F");
inline const QByteArray Left = Hex("FF 00 00 04 3F 00 43");
inline const QByteArray Right = Hex("FF 00 00 02 3F 00 41");
inline const QByteArray UpLeft = Hex("FF 00 00 0C 3F 3F 8A");
inline const QByteArray UpRight = Hex("FF 00 00 0A 3F 3F 88");
inline const QByteArray DownLeft = Hex("FF 00 00 14 3F 3F 92");
inline const QByteArray DownRight = Hex("FF 00 00 12 3F 3F 90");
inline const QByteArray Stop = Hex("FF 00 00 00 00 00 00");
inline const QByteArray CruiseStart = Hex("FF 00 00 07 00 63 6A");
} // namespace StartUpFrames

// Whole frames only: a tail shorter than a frame is left out.
inline QList<QByteArray> Frames(const QByteArray &bytes) {
    QList<QByteArray> frames;
    for (qsizetype at = 0; at + 7 <= bytes.size(); at += 7)
        frames << bytes.mid(at, 7);
    return frames;
}

} // namespace tarvelo::testing
