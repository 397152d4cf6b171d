/*
 * Builds command frames from the operator's field texts and hands them to the transmitter. A
 * command reads its fields through fieldByte, which marks an unreadable one, and goes on to
 * SendFrame only when the bytes it needs are all there. Callers learn the result from return
 * values, the window from the signals.
 */
#include "protocol/headcommands.h"

#include "protocol/texttobyte.h"

#include <algorithm>

namespace tarvelo {

namespace {

const QString NotConnectedMessage = QStringLiteral("请先连接设备再操作!");
const QString CruiseSpeed = QStringLiteral("63");

} // namespace

HeadCommands::HeadCommands(const CommandFields &fields, Transmitter &transmitter, QObject *parent)
    : QObject(parent)
    , m_fields(fields)
    , m_transmitter(transmitter) {}

void HeadCommands::mark(CommandField field, bool marked) {
    // Signals only on a change, so reading the same bad field again emits nothing more.
    if (isMarked(field) == marked)
        return;
    m_marked.set(int(field), marked);
    emit markChanged(field, marked);
}

SendOutcome HeadCommands::SendFrame(const Frame &built, FrameOrigin origin) {
    // Builders fill bytes 0 to 5; the transmit path owns byte 6.
    std::copy_n(built.begin(), 6, m_commandFrame.begin());
    // The transmitter takes the frame by reference and writes the checksum into it, so frameSent
    // carries all seven bytes as sent.
    const SendOutcome outcome = m_transmitter.SendFrame(m_commandFrame, origin);
    if (outcome == SendOutcome::Sent)
        emit frameSent(m_commandFrame);
    return outcome;
}

std::optional<quint8> HeadCommands::fieldByte(CommandField field) {
    const std::optional<quint8> byte = peekByte(field);
    // Works both ways: "256" sets the mark, "255" clears it.
    mark(field, !byte);
    return byte;
}

std::optional<quint8> HeadCommands::peekByte(CommandField field) const {
    return TextToByte(text(field));
}

std::optional<quint8> HeadCommands::DeviceAddress() {
    return fieldByte(CommandField::Address);
}

std::optional<SendOutcome> HeadCommands::sendWithAddress(const FrameBuilder &build,
                                                         FrameOrigin origin) {
    if (const auto address = DeviceAddress())
        return SendFrame(build(*address), origin);
    return std::nullopt;
}

void HeadCommands::sendWithNumber(CommandField field, Frame (*build)(quint8, quint8)) {
    const auto address = DeviceAddress();
    // Read even when the address failed, so one attempt marks both bad fields.
    const auto number = fieldByte(field);
    if (address && number)
        SendFrame(build(*address, *number));
}

std::optional<HeadCommands::Speeds> HeadCommands::fieldSpeeds(quint8 directionBits) {
    const auto speed = [this](bool used, CommandField field) {
        // An unused axis gives 0 rather than nothing, so it passes the check below; its field's
        // mark stays as it was.
        return used ? fieldByte(field) : std::optional<quint8>(0);
    };
    const auto pan = speed(directionBits & DirPan, CommandField::PanSpeed);
    const auto tilt = speed(directionBits & DirTilt, CommandField::TiltSpeed);
    if (!pan || !tilt)
        return std::nullopt;
    return Speeds{*pan, *tilt};
}

void HeadCommands::toggleCruise() {
    if (!m_transmitter.linkUp()) {
        emit message(NotConnectedMessage);
        return;
    }
    // The caption and the pad's lock say what the head was told: with no
    // address to send to, nothing changes (the field is marked).
    const auto address = DeviceAddress();
    if (!address)
        return;
    // Flipped before the frame is chosen: going from false to true sends the start frame, going
    // back sends the stop frame.
    m_autoCruiseActive = !m_autoCruiseActive;
    emit cruiseChanged(m_autoCruiseActive);
    SendFrame(m_autoCruiseActive ? CruiseStartFrame(*address) : StopFrame(*address));
}

void HeadCommands::cruiseModeSelected(int index) {
    if (index == 2) {
        emit fieldRewritten(CommandField::PanSpeed, CruiseSpeed);
        emit fieldRewritten(CommandField::TiltSpeed, CruiseSpeed);
    }
}

void HeadCommands::deviceNumberChosen(const QString &entry) {
    const std::optional<quint8> number = TextToByte(entry);
    if (!number)
        return;
    // A host text that cannot be read is left as the operator typed it.
    if (const auto host = ReplaceHostOctet(text(CommandField::Host), *number))
        emit fieldRewritten(CommandField::Host, *host);
}

void HeadCommands::fieldEdited(CommandField field, const QString &text) {
    // Only clears: a half-typed text is not marked here but when a command reads it.
    if (isMarked(field) && TextToByte(text))
        mark(field, false);
    emit fieldChanged(field);
}

} // namespace tarvelo
