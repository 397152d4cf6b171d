// Any chunk the device (or line noise) delivers: at most one log entry, and
// the entry says exactly what the chunk held.

#include "feedback/replydecoder.h"
#include "fuzzsupport.h"

using namespace tarvelo;

namespace {

quint8 ByteAt(const uint8_t *data, size_t size, size_t index) {
    return index < size ? data[index] : 0;
}

// Two uppercase hex digits and one space for every byte, the last included.
QString RawText(const QByteArray &chunk) {
    return QString::fromLatin1(chunk.toHex(' ').toUpper()) + QLatin1Char(' ');
}

int DigitValue(QChar c) {
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1;
}

// Reads the angle text back ("90 °", "123.4 °", "0.05 °"): whole degrees
// without leading zeros, then at most two decimals without a trailing zero.
// Gives the hundredths, or -1 when the text breaks that form.
int HundredthsOfAngleText(const QString &text) {
    const QString suffix = QStringLiteral(" °");
    if (!text.endsWith(suffix))
        return -1;
    const QString number = text.chopped(suffix.size());
    const qsizetype point = number.indexOf(u'.');
    const QString whole = point < 0 ? number : number.left(point);
    const QString fraction = point < 0 ? QString() : number.mid(point + 1);
    if (whole.isEmpty() || whole.size() > 3 || (whole.size() > 1 && whole.front() == u'0'))
        return -1;
    if (point >= 0 && (fraction.isEmpty() || fraction.size() > 2 || fraction.back() == u'0'))
        return -1;
    int value = 0;
    for (const QChar c : whole) {
        if (DigitValue(c) < 0)
            return -1;
        value = value * 10 + DigitValue(c);
    }
    int hundredths = 0;
    for (qsizetype i = 0; i < 2; ++i) {
        const int digit = i < fraction.size() ? DigitValue(fraction[i]) : 0;
        if (digit < 0)
            return -1;
        hundredths = hundredths * 10 + digit;
    }
    return value * 100 + hundredths;
}

void CheckAngleEntry(const LogEntry &entry, const QString &label, const uint8_t *data,
                     size_t size) {
    FUZZ_CHECK(entry.label == label);
    // A chunk longer than any angle reply the head sends has no angle.
    if (size > 257) {
        FUZZ_CHECK(entry.content.isEmpty());
        return;
    }
    // Missing position bytes of a 4- or 5-byte reply count as 0.
    const int position = ByteAt(data, size, 4) * 256 + ByteAt(data, size, 5);
    FUZZ_CHECK(HundredthsOfAngleText(entry.content) == position);
    FUZZ_CHECK(entry.content == AngleText(quint16(position)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray chunk = fuzz::Bytes(data, size);
    const std::optional<LogEntry> entry = DecodeReply(chunk);

    const bool isReply = size >= 4 && data[0] == 0xFF;
    FUZZ_CHECK(entry.has_value() == isReply);
    if (!entry)
        return 0;

    switch (data[3]) {
    case 0x59:
        CheckAngleEntry(*entry, QStringLiteral("<--水平角度："), data, size);
        break;
    case 0x5B:
        CheckAngleEntry(*entry, QStringLiteral("<--垂直角度："), data, size);
        break;
    default:
        FUZZ_CHECK(entry->label == QStringLiteral("<--接收："));
        FUZZ_CHECK(entry->content == RawText(chunk));
        break;
    }
    return 0;
}
