#include "schedule/timecheck.h"

namespace tarvelo {

namespace {

// Only ASCII digits count: a full-width digit typed through an input method
// is not a time the clock text could ever show. Read by hand rather than by
// a regular expression, as the rows' times are read at every start, before
// the window is shown.
bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The number that text's count characters from `from` spell, or -1 unless
// they are all ASCII digits.
int DigitsAt(QStringView text, qsizetype from, qsizetype count) {
    int value = 0;
    for (const QChar c : text.sliced(from, count)) {
        if (!IsAsciiDigit(c))
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

QString TwoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<QTime> FiringTime(const QString &text) {
    // hh:mm:ss, nothing before or after.
    if (text.size() != 8 || text[2] != u':' || text[5] != u':')
        return std::nullopt;
    const int hours = DigitsAt(text, 0, 2);
    const int minutes = DigitsAt(text, 3, 2);
    const int seconds = DigitsAt(text, 6, 2);
    if (hours < 0 || minutes < 0 || seconds < 0)
        return std::nullopt;
    const QTime time(hours, minutes, seconds);
    return time.isValid() ? std::optional(time) : std::nullopt;
}

std::optional<QString> WrittenOutTime(const QString &text) {
    // h:mm, hh:mm, h:mm:ss or hh:mm:ss.
    const qsizetype colon = text.indexOf(u':');
    const qsizetype after = text.size() - colon - 1; // mm or mm:ss
    if ((colon != 1 && colon != 2) || (after != 2 && after != 5) ||
        (after == 5 && text[colon + 3] != u':'))
        return std::nullopt;
    const int hours = DigitsAt(text, 0, colon);
    const int minutes = DigitsAt(text, colon + 1, 2);
    const int seconds = after == 5 ? DigitsAt(text, colon + 4, 2) : 0;
    if (hours < 0 || minutes < 0 || seconds < 0 || hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    return QStringLiteral("%1:%2:%3").arg(TwoDigits(hours), TwoDigits(minutes), TwoDigits(seconds));
}

} // namespace tarvelo
