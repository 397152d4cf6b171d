#include "timecheck.h"

#include <QDate>
#include <QRegularExpression>

namespace tarvelo {

namespace {

// Digits are spelled [0-9]: Qt's patterns match Unicode digits with \d, and
// a full-width digit typed through an input method is not a time the clock
// text could ever show. The patterns are anchored with anchoredPattern(),
// because a plain $ would also match before a final line feed.

// h:mm, hh:mm, h:mm:ss or hh:mm:ss on a 24-hour clock.
bool IsTimeOfDay(const QString &text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    const int seconds = match.hasCaptured(3) ? match.captured(3).toInt() : 0;
    return match.captured(1).toInt() <= 23 && match.captured(2).toInt() <= 59 && seconds <= 59;
}

// yyyy-m-d or yyyy/m/d (month and day with one or two digits), a real
// calendar day.
bool IsCalendarDate(const QString &text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{4})([-/])([0-9]{1,2})\\2([0-9]{1,2})")));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() && QDate::isValid(match.captured(1).toInt(), match.captured(3).toInt(),
                                              match.captured(4).toInt());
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

bool IsDateOrTime(const QString &text) {
    // A date and a time stand apart by one space; no other spaces are allowed,
    // so a stray leading or trailing space draws the warning too.
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    if (space < 0)
        return IsTimeOfDay(text) || IsCalendarDate(text);
    return IsCalendarDate(text.left(space)) && IsTimeOfDay(text.mid(space + 1));
}

} // namespace tarvelo
