// Any bytes as the files' GBK, and any text encoded to it: line ends pass
// through unchanged, ASCII stays ASCII, and decoded text encodes back to the
// very bytes it came from (what the rows file relies on between runs).

#include "fuzzsupport.h"
#include "state/gbk.h"

#include <algorithm>

using namespace tarvelo;

namespace {

bool IsAscii(const QByteArray &bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return quint8(c) < 0x80; });
}

bool IsAscii(const QString &text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The file reader splits at CR and keeps a lone LF in the line, so neither
// may appear or vanish in a conversion.
void CheckLineEnds(const QByteArray &bytes, const QString &text) {
    FUZZ_CHECK(bytes.count('\r') == text.count(u'\r'));
    FUZZ_CHECK(bytes.count('\n') == text.count(u'\n'));
}

void CheckDecode(const QByteArray &bytes) {
    const std::optional<QString> text = DecodeGbk(bytes);
    FUZZ_CHECK(text.has_value());
    CheckLineEnds(bytes, *text);
    // One character takes at least one byte, and a character outside the
    // basic plane (two code units) comes from four.
    FUZZ_CHECK(text->size() <= bytes.size());
    if (IsAscii(bytes))
        FUZZ_CHECK(*text == QString::fromLatin1(bytes));
    FUZZ_CHECK(!text->contains(QChar::ReplacementCharacter));
    FUZZ_CHECK(EncodeGbk(*text) == bytes);
}

// Text GBK cannot hold gives no bytes at all, never some of them.
void CheckEncode(const QString &text) {
    const std::optional<QByteArray> bytes = EncodeGbk(text);
    if (IsAscii(text))
        FUZZ_CHECK(bytes == text.toLatin1());
    if (bytes)
        CheckLineEnds(*bytes, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    CheckDecode(fuzz::Bytes(data, size));
    fuzz::ForEachReading(data, size, CheckEncode);
    return 0;
}
