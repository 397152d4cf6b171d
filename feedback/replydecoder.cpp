#include "feedback/replydecoder.h"

#include "protocol/commlog.h"
#include "protocol/frame.h"

namespace tarvelo {

namespace {

constexpr quint8 PanReply = 0x59;
constexpr quint8 TiltReply = 0x5B;
constexpr qsizetype ShortestReply = 4;
// The longest chunk read as an angle reply: the device's replies are seven
// bytes, and a chunk of hundreds that starts like one is no reply whose
// position can be trusted.
constexpr qsizetype LongestAngleReply = 257;

quint8 ByteAt(const QByteArray &chunk, qsizetype index) {
    // A 4- or 5-byte angle reply reads its missing position bytes as 0.
    return index < chunk.size() ? quint8(chunk[index]) : 0;
}

quint16 PositionOf(const QByteArray &chunk) {
    return quint16(ByteAt(chunk, 4) * 256 + ByteAt(chunk, 5));
}

// An angle entry; one for a chunk too long to be a reply keeps its label
// and shows no angle.
LogEntry AngleEntry(const QString &label, const QByteArray &chunk) {
    if (chunk.size() > LongestAngleReply)
        return {label, QString()};
    return {label, AngleText(PositionOf(chunk))};
}

// Each byte shows as three characters: enough bytes for one character more
// than the room, or all of them.
qsizetype BytesToShow(qsizetype chunkSize, qsizetype room) {
    constexpr qsizetype charactersPerByte = 3;
    if (room < 0)
        return 0;
    return qMin(chunkSize, room / charactersPerByte + 1);
}

} // namespace

std::optional<LogEntry> DecodeReply(const QByteArray &chunk, qsizetype room) {
    if (chunk.size() < ShortestReply || ByteAt(chunk, 0) != FrameSync)
        return std::nullopt;
    switch (ByteAt(chunk, 3)) {
    case PanReply:
        return AngleEntry(CommLog::PanLabel, chunk);
    case TiltReply:
        return AngleEntry(CommLog::TiltLabel, chunk);
    default:
        return LogEntry{CommLog::ReceivedLabel,
                        ByteText(reinterpret_cast<const quint8 *>(chunk.constData()),
                                 BytesToShow(chunk.size(), room))};
    }
}

QString AngleText(quint16 hundredths) {
    // Built from the integer count so that no floating-point formatting can
    // show 123.45 as 123.4499999.
    const int whole = hundredths / 100;
    const int fraction = hundredths % 100;
    QString text = QString::number(whole);
    if (fraction % 10 != 0)
        text += QStringLiteral(".%1").arg(fraction, 2, 10, QLatin1Char('0'));
    else if (fraction != 0)
        text += QStringLiteral(".%1").arg(fraction / 10);
    return text + QStringLiteral(" °");
}

} // namespace tarvelo
