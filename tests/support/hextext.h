#pragma once

// Bytes written as hexadecimal text, as frames are written in the tests.

#include <QByteArray>

namespace tarvelo::testing {

// "FF 01 00 07 00 05 0D" or "FF0100070005" as bytes: blanks are skipped.
inline QByteArray Hex(const char *text) {
    return QByteArray::fromHex(text);
}

} // namespace tarvelo::testing
