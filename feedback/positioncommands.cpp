/*
 * Turns two operator requests, sending the typed angles and asking for the position, into paced
 * pairs of frames. Each request starts its own PacedSequence, and the tick methods drive it until
 * its callbacks have sent pan and then tilt through the shared HeadCommands. Angle text is read at
 * the tick that sends it, so an edit between the two still reaches the tilt frame.
 */
#include "feedback/positioncommands.h"

#include "feedback/angles.h"
#include "feedback/pacedsequence.h"

namespace tarvelo {

namespace {

const QString PanRangeMessage = QStringLiteral("角度范围：0-360，请输入正确的角度");
const QString TiltRangeMessage = QStringLiteral("角度范围：0-180，请输入正确的角度");

} // namespace

PositionCommands::PositionCommands(HeadCommands &commands, QTimer &angleTimer, QTimer &queryTimer,
                                   QObject *parent)
    : QObject(parent)
    , m_commands(commands)
    , m_angleSequence(std::make_unique<PacedSequence>(
          angleTimer, [this] { sendAngle(CommandField::PanAngle, SetPanPositionFrame); },
          [this] { sendAngle(CommandField::TiltAngle, SetTiltPositionFrame); }))
    , m_querySequence(std::make_unique<PacedSequence>(
          queryTimer, [this] { m_commands.sendWithAddress(QueryPanFrame); },
          [this] { m_commands.sendWithAddress(QueryTiltFrame); })) {}

// unique_ptr needs the complete PacedSequence to delete it; the header only declares that type.
PositionCommands::~PositionCommands() = default;

void PositionCommands::startSendingAngles() {
    m_angleSequence->start();
}

void PositionCommands::startQueryingPosition() {
    m_querySequence->start();
}

void PositionCommands::angleTimerTick() {
    m_angleSequence->tick();
}

void PositionCommands::queryTimerTick() {
    m_querySequence->tick();
}

int PositionCommands::setAngleTickCount() const {
    return m_angleSequence->count();
}

int PositionCommands::queryTickCount() const {
    return m_querySequence->count();
}

void PositionCommands::checkAngle(CommandField box) {
    const bool pan = box == CommandField::PanAngle;
    const QString text = m_commands.text(box);
    // Text that gives a count clears the mark even when out of range: 400 in the pan box becomes
    // 40000, loses its mark and then fails the range check below.
    if (m_commands.isMarked(box) && AngleTextToCount(text))
        m_commands.mark(box, false);
    // Text that is no number, such as an empty box, passes silently here; sendAngle marks it at
    // its tick.
    if (CheckAngleText(text, pan ? PanMaximum : TiltMaximum) != AngleCheck::OutOfRange)
        return;
    emit message(pan ? PanRangeMessage : TiltRangeMessage);
    emit fieldRewritten(box, QString());
}

void PositionCommands::sendAngle(CommandField box, Frame (*build)(quint8, quint16)) {
    // A box that holds no number has no frame to send; it is marked as a
    // list whose text is no byte is, so the other angle going out alone
    // does not pass for both.
    const auto count = AngleTextToCount(m_commands.text(box));
    m_commands.mark(box, !count);
    if (!count)
        return;
    // Without an address nothing is sent, though the mark already reflects the text.
    if (const auto address = m_commands.DeviceAddress())
        m_commands.SendFrame(build(*address, *count));
}

} // namespace tarvelo
