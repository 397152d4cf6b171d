// Any text in a number field: a byte only for a whole decimal number from 0
// to 255, and that byte written back in decimal reads the same.

#include "fuzzsupport.h"
#include "protocol/texttobyte.h"

using namespace tarvelo;

namespace {

bool IsAsciiDigits(const QString &text) {
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString WithoutLeadingZeros(const QString &digits) {
    qsizetype first = 0;
    while (first + 1 < digits.size() && digits[first] == u'0')
        ++first;
    return digits.mid(first);
}

// The byte the text should give, worked out from its digits as text.
std::optional<quint8> ExpectedByte(const QString &text) {
    if (text.isEmpty() || !IsAsciiDigits(text))
        return std::nullopt;
    const QString digits = WithoutLeadingZeros(text);
    if (digits.size() > 3)
        return std::nullopt;
    const int value = digits.toInt();
    if (value > 255)
        return std::nullopt;
    return quint8(value);
}

void Check(const QString &text) {
    const std::optional<quint8> byte = TextToByte(text);
    FUZZ_CHECK(byte == ExpectedByte(text));
    if (!byte)
        return;
    const QString decimal = QString::number(*byte);
    FUZZ_CHECK(decimal == WithoutLeadingZeros(text));
    FUZZ_CHECK(TextToByte(decimal) == byte);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ForEachReading(data, size, Check);
    return 0;
}
