// Any text typed into the editor's time boxes: the check never fails on it,
// rejects the empty text, keeps the clock's own shape (hh:mm:ss, two digits
// each) exactly when its fields are in range, and what it writes out is
// hh:mm:ss that it writes out unchanged.

#include "fuzzsupport.h"
#include "schedule/timecheck.h"

#include <QStringList>

#include <algorithm>

using namespace tarvelo;

namespace {

bool IsTwoAsciiDigits(const QString &text) {
    return text.size() == 2 && text[0] >= u'0' && text[0] <= u'9' && text[1] >= u'0' &&
           text[1] <= u'9';
}

// For "hh:mm:ss" with ASCII digits: whether the fields are a time of day on
// a 24-hour clock. Nothing for any other text.
std::optional<bool> ClockShapeInRange(const QString &text) {
    const QStringList fields = text.split(u':');
    if (fields.size() != 3 || !std::all_of(fields.begin(), fields.end(), IsTwoAsciiDigits))
        return std::nullopt;
    return fields[0].toInt() <= 23 && fields[1].toInt() <= 59 && fields[2].toInt() <= 59;
}

void Check(const QString &text) {
    const std::optional<QString> written = WrittenOutTime(text);
    if (text.isEmpty())
        FUZZ_CHECK(!written);
    if (const std::optional<bool> inRange = ClockShapeInRange(text)) {
        FUZZ_CHECK(bool(written) == *inRange);
        FUZZ_CHECK(!written || *written == text);
    }
    if (written) {
        FUZZ_CHECK(ClockShapeInRange(*written).value_or(false));
        FUZZ_CHECK(WrittenOutTime(*written) == written);
    }
}

// The texts the clock itself shows, near the ends of each field's range.
void CheckClockText(const uint8_t *data, size_t size) {
    if (size < 3)
        return;
    const QString text = QStringLiteral("%1:%2:%3")
                             .arg(data[0] % 32, 2, 10, QLatin1Char('0'))
                             .arg(data[1] % 64, 2, 10, QLatin1Char('0'))
                             .arg(data[2] % 64, 2, 10, QLatin1Char('0'));
    Check(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ForEachReading(data, size, Check);
    CheckClockText(data, size);
    return 0;
}
