#pragma once

// Shared by the fuzz targets: turning libFuzzer's bytes into the program's
// inputs, and stopping on a broken promise so that libFuzzer keeps the input.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarvelo::fuzz {

[[noreturn]] inline void Fail(const char *condition, const char *file, int line) {
    std::fprintf(stderr, "%s:%d: broken invariant: %s\n", file, line, condition);
    std::abort();
}

// An assertion that also holds in release builds: abort() is what libFuzzer
// reports as a crash.
#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? void(0) : ::tarvelo::fuzz::Fail(#condition, __FILE__, __LINE__))

inline QByteArray Bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Text from files and from other programs arrives as UTF-8; invalid
// sequences become replacement characters.
inline QString Utf8Text(const uint8_t *data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Typed text is UTF-16 and may hold any code unit, unpaired surrogates and
// byte order marks included, so the bytes are taken as code units unchanged
// (an odd last byte is left out).
inline QString Utf16Text(const uint8_t *data, size_t size) {
    const qsizetype units = qsizetype(size / 2);
    QString text(units, Qt::Uninitialized);
    if (units > 0)
        std::memcpy(text.data(), data, size_t(units) * sizeof(char16_t));
    return text;
}

// Runs a check on both readings of the same bytes.
template<typename Check> void ForEachReading(const uint8_t *data, size_t size, Check check) {
    check(Utf8Text(data, size));
    check(Utf16Text(data, size));
}

} // namespace tarvelo::fuzz
