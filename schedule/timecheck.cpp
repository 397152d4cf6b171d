#include "schedule/timecheck.h"

#include <QRegularExpression>

namespace tarvelo {

namespace {

// Digits are spelled [0-9]: Qt's patterns match Unicode digits with \d, and
// a full-width digit typed through an input method is not a time the clock
// text could ever show. The patterns are anchored with anchoredPattern(),
// because a plain $ would also match before a final line feed.

QString TwoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<QTime> FiringTime(const QString &text) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{2}):([0-9]{2}):([0-9]{2})")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    return time.isValid() ? std::optional(time) : std::nullopt;
}

std::optional<QString> WrittenOutTime(const QString &text) {
    // h:mm, hh:mm, h:mm:ss or hh:mm:ss.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    const int seconds = match.hasCaptured(3) ? match.captured(3).toInt() : 0;
    if (hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    return QStringLiteral("%1:%2:%3").arg(TwoDigits(hours), TwoDigits(minutes), TwoDigits(seconds));
}

} // namespace tarvelo
