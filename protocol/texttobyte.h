#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace tarvelo {

// A field's text as one frame byte: a whole decimal number from 0 to 255,
// leading zeros allowed ("05", "064", "255"). Anything else (empty, blanks,
// signs, fractions, letters, 256 and above) gives nothing.
std::optional<quint8> TextToByte(QStringView text);

// The host text with its last dotted part replaced by the device number:
// up to four pieces, each a TextToByte number, missing ones read as 0
// ("10.1" with 200 gives "10.1.0.200", "" with 12 gives "0.0.0.12").
// A text it cannot read (more than four pieces, a piece that is not a byte,
// an empty piece) gives nothing.
std::optional<QString> ReplaceHostOctet(const QString &host, quint16 number);

} // namespace tarvelo
