#include "operatorcommands.h"

#include "directionbutton.h"

#include "feedback/angles.h"
#include "feedback/pacedsequence.h"
#include "link/linkcontroller.h"
#include "protocol/texttobyte.h"
#include "protocol/transmitter.h"
#include "widgets/choicelist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace tarvelo {

namespace {

const QString InvalidFieldTip = QStringLiteral("请输入 0 到 255 之间的整数");
const QString NotConnectedMessage = QStringLiteral("请先连接设备再操作!");
const QString PanRangeMessage = QStringLiteral("角度范围：0-360，请输入正确的角度");
const QString TiltRangeMessage = QStringLiteral("角度范围：0-180，请输入正确的角度");
const QString CruiseStartCaption = QStringLiteral("自动  巡航");
const QString CruiseCancelCaption = QStringLiteral("取消  巡航");

// A field whose text is no frame byte is marked until it is one again.
void markField(QComboBox *field, bool invalid) {
    if (field->property("invalid").toBool() == invalid)
        return;
    field->setProperty("invalid", invalid);
    field->setStyleSheet(invalid ? QStringLiteral("QComboBox { background: #ffb0b0; }")
                                 : QString());
    field->setToolTip(invalid ? InvalidFieldTip : QString());
}

} // namespace

OperatorCommands::OperatorCommands(const MainWindowControls &controls, Transmitter &transmitter,
                                   LinkController &controller, QObject *parent)
    : QObject(parent)
    , m_controls(controls)
    , m_transmitter(transmitter)
    , m_controller(controller)
    , m_angleSequence(std::make_unique<PacedSequence>(
          *controls.angleTimer, [this] { sendAngle(m_controls.panAngle, SetPanPositionFrame); },
          [this] { sendAngle(m_controls.tiltAngle, SetTiltPositionFrame); }))
    , m_querySequence(std::make_unique<PacedSequence>(
          *controls.queryTimer, [this] { sendWithAddress(QueryPanFrame); },
          [this] { sendWithAddress(QueryTiltFrame); })) {}

OperatorCommands::~OperatorCommands() = default;

void OperatorCommands::SendFrame(const Frame &built, FrameOrigin origin) {
    // Builders fill bytes 0 to 5; the transmit path owns byte 6.
    std::copy_n(built.begin(), 6, m_commandFrame.begin());
    m_transmitter.SendFrame(m_commandFrame, origin);
}

std::optional<quint8> OperatorCommands::fieldByte(QComboBox *field) {
    const std::optional<quint8> byte = TextToByte(field->currentText());
    markField(field, !byte);
    return byte;
}

std::optional<quint8> OperatorCommands::DeviceAddress() {
    return fieldByte(m_controls.address);
}

void OperatorCommands::sendWithAddress(const FrameBuilder &build, FrameOrigin origin) {
    if (const auto address = DeviceAddress())
        SendFrame(build(*address), origin);
}

void OperatorCommands::sendWithNumber(QComboBox *field, Frame (*build)(quint8, quint8)) {
    const auto address = DeviceAddress();
    const auto number = fieldByte(field);
    if (address && number)
        SendFrame(build(*address, *number));
}

void OperatorCommands::directionHeld(quint8 directionBits) {
    // Only the speeds the movement uses are read: the pan speed of an up
    // move cannot stop it.
    const auto speed = [this](bool used, QComboBox *field) {
        return used ? fieldByte(field) : std::optional<quint8>(0);
    };
    const auto address = DeviceAddress();
    const auto pan = speed(directionBits & (DirLeft | DirRight), m_controls.panSpeed);
    const auto tilt = speed(directionBits & (DirUp | DirDown), m_controls.tiltSpeed);
    if (address && pan && tilt)
        SendFrame(MoveFrame(*address, directionBits, *pan, *tilt));
}

void OperatorCommands::directionLetGo() {
    sendWithAddress(StopFrame);
}

void OperatorCommands::toggleCruise() {
    if (!m_controller.linkUp()) {
        emit message(NotConnectedMessage);
        return;
    }
    m_autoCruiseActive = !m_autoCruiseActive;
    m_controls.cruise->setText(m_autoCruiseActive ? CruiseCancelCaption : CruiseStartCaption);
    for (const PadButton &pad : m_controls.pad)
        pad.button->setEnabled(!m_autoCruiseActive);
    sendWithAddress(m_autoCruiseActive ? CruiseStartFrame : StopFrame);
}

void OperatorCommands::cruiseModeSelected(int index) {
    if (index == 2) {
        m_controls.panSpeed->setEditText(QStringLiteral("63"));
        m_controls.tiltSpeed->setEditText(QStringLiteral("63"));
    }
}

void OperatorCommands::deviceNumberSelected(int index) {
    if (!m_controls.networkBox->isChecked())
        return;
    m_controller.deviceNumberSelected();
    const std::optional<quint8> number = TextToByte(m_controls.address->itemText(index));
    if (!number)
        return;
    // A host text that cannot be read is left as the operator typed it.
    if (const auto host = ReplaceHostOctet(m_controls.host->text(), *number))
        m_controls.host->setText(*host);
}

void OperatorCommands::fieldEdited(QComboBox *field, const QString &text) {
    if (field->property("invalid").toBool() && TextToByte(text))
        markField(field, false);
}

void OperatorCommands::startSendingAngles() {
    m_angleSequence->start();
}

void OperatorCommands::startQueryingPosition() {
    m_querySequence->start();
}

void OperatorCommands::angleTimerTick() {
    m_angleSequence->tick();
}

void OperatorCommands::queryTimerTick() {
    m_querySequence->tick();
}

int OperatorCommands::setAngleTickCount() const {
    return m_angleSequence->count();
}

int OperatorCommands::queryTickCount() const {
    return m_querySequence->count();
}

void OperatorCommands::checkPanAngle() {
    checkAngleBox(m_controls.panAngle, PanMaximum, PanRangeMessage);
}

void OperatorCommands::checkTiltAngle() {
    checkAngleBox(m_controls.tiltAngle, TiltMaximum, TiltRangeMessage);
}

void OperatorCommands::checkAngleBox(QLineEdit *box, double maximum, const QString &warning) {
    if (CheckAngleText(box->text(), maximum) != AngleCheck::OutOfRange)
        return;
    emit message(warning);
    box->clear();
}

void OperatorCommands::sendAngle(QLineEdit *box, Frame (*build)(quint8, quint16)) {
    // A box that holds no number has no frame to send.
    const auto count = AngleTextToCount(box->text());
    if (!count)
        return;
    if (const auto address = DeviceAddress())
        SendFrame(build(*address, *count));
}

} // namespace tarvelo
