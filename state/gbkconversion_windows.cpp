// GBK through the system's own code page 936: Qt on Windows may be built
// without ICU, and then has no GBK of its own.

#include "state/gbkconversion.h"

#include "state/gbk.h"

#include <cstring>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace tarvelo {

namespace {

constexpr UINT GbkCodePage = 936;

bool IsSystemGbk(const char *codec) {
    return std::strcmp(codec, GbkCodec) == 0;
}

} // namespace

// WideCharToMultiByte runs twice: once without a buffer to learn the size, then to fill it.
// WC_NO_BEST_FIT_CHARS stops a character GBK lacks from turning into a lookalike; it becomes the
// default character instead, which sets usedDefault and fails the whole text.
std::optional<QByteArray> EncodeGbkStrictly(QStringView text, const char *codec) {
    if (!IsSystemGbk(codec))
        return EncodeWithQt(text, codec);
    // The system call returns 0 for a length of zero, which the size check below would take for a
    // failure.
    if (text.isEmpty())
        return QByteArray();
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int length = int(text.size());
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(GbkCodePage, WC_NO_BEST_FIT_CHARS, wide, length, nullptr,
                                         0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault)
        return std::nullopt;
    QByteArray bytes(size, Qt::Uninitialized);
    WideCharToMultiByte(GbkCodePage, WC_NO_BEST_FIT_CHARS, wide, length, bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

// Leaves `decoder` untouched for the system's code page, which keeps no state between calls.
std::optional<QString> DecodeGbkStrictly(QByteArrayView bytes, const char *codec,
                                         std::optional<QStringDecoder> &decoder) {
    if (!IsSystemGbk(codec))
        return DecodeWithQt(bytes, codec, decoder);
    if (bytes.isEmpty())
        return QString();
    const int length = int(bytes.size());
    // With MB_ERR_INVALID_CHARS, bytes that are no GBK give 0 instead of a replacement character.
    // DecodeWithEscapes relies on that refusal to find the bytes it must escape.
    const int size =
        MultiByteToWideChar(GbkCodePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    // The size counts UTF-16 units, not bytes: two bytes such as BF AA give one QChar.
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(GbkCodePage, MB_ERR_INVALID_CHARS, bytes.data(), length,
                        reinterpret_cast<wchar_t *>(text.data()), size);
    return text;
}

// The program's own texts are read through the code page like any other.
bool ConvertsThroughIcu(const char *) {
    return false;
}

bool GbkCodecExists(const char *codec) {
    return IsSystemGbk(codec) || QStringDecoder(codec).isValid();
}

} // namespace tarvelo
