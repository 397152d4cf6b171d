// Any host text with any device number: when a host comes out, it is four
// dotted bytes without leading zeros, the first three read from the text and
// the last the number.
//
// Input: two bytes of device number (low byte first), then the host text.

#include "fuzzsupport.h"
#include "protocol/texttobyte.h"

#include <QStringList>

using namespace tarvelo;

namespace {

// The parts the text gives, missing ones 0; nothing when it cannot be read.
std::optional<QStringList> ExpectedLeadingParts(const QString &host) {
    const QStringList pieces = host.isEmpty() ? QStringList() : host.split(u'.');
    if (pieces.size() > 4)
        return std::nullopt;
    QStringList parts{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const std::optional<quint8> byte = TextToByte(pieces[i]);
        if (!byte)
            return std::nullopt;
        if (i < parts.size())
            parts[i] = QString::number(*byte);
    }
    return parts;
}

void Check(const QString &host, quint16 number) {
    const std::optional<QString> result = ReplaceHostOctet(host, number);
    const std::optional<QStringList> leading = ExpectedLeadingParts(host);
    // Device numbers above 255 are outside the list; whether they give a
    // host is left open, but a host they give must still be well formed.
    if (number <= 255)
        FUZZ_CHECK(result.has_value() == leading.has_value());
    if (!result)
        return;

    const QStringList parts = result->split(u'.');
    FUZZ_CHECK(parts.size() == 4);
    for (qsizetype i = 0; i < 3; ++i) {
        const std::optional<quint8> byte = TextToByte(parts[i]);
        FUZZ_CHECK(byte.has_value());
        FUZZ_CHECK(parts[i] == QString::number(*byte));
    }
    FUZZ_CHECK(parts[3] == QString::number(number));
    FUZZ_CHECK(leading.has_value());
    FUZZ_CHECK(parts.mid(0, 3) == *leading);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    const quint16 number = quint16(data[0] | (data[1] << 8));
    fuzz::ForEachReading(data + 2, size - 2,
                         [number](const QString &host) { Check(host, number); });
    return 0;
}
