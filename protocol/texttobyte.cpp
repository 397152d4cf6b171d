#include "protocol/texttobyte.h"

#include <QStringList>

#include <array>

namespace tarvelo {

std::optional<quint8> TextToByte(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        // Only ASCII digits: QChar::isDigit would also take full-width and
        // other scripts' digits, which the lists never offer.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Stopping at once keeps a long run of digits from overflowing;
        // leading zeros keep the value at 0 and go on.
        if (value > 255)
            return std::nullopt;
    }
    return quint8(value);
}

std::optional<QString> ReplaceHostOctet(const QString &host, quint16 number) {
    if (number > 255)
        return std::nullopt;
    const QStringList pieces = host.isEmpty() ? QStringList() : host.split(u'.');
    if (pieces.size() > 4)
        return std::nullopt;
    std::array<quint8, 4> parts{};
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const std::optional<quint8> part = TextToByte(pieces[i]);
        if (!part)
            return std::nullopt;
        parts[i] = *part;
    }
    parts[3] = quint8(number);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(int(parts[0]))
        .arg(int(parts[1]))
        .arg(int(parts[2]))
        .arg(int(parts[3]));
}

} // namespace tarvelo
