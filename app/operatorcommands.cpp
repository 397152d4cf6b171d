#include "app/operatorcommands.h"

#include "app/directionbutton.h"

#include "link/linkcontroller.h"
#include "widgets/choicelist.h"

#include <QLineEdit>
#include <QPushButton>

namespace tarvelo {

namespace {

const QString CruiseStartCaption = QStringLiteral("自动  巡航");
const QString CruiseCancelCaption = QStringLiteral("取消  巡航");

QString MarkTip(CommandField field) {
    switch (field) {
    case CommandField::PanAngle:
        return QStringLiteral("请输入 0 到 360 之间的角度");
    case CommandField::TiltAngle:
        return QStringLiteral("请输入 0 到 180 之间的角度");
    default:
        return QStringLiteral("请输入 0 到 255 之间的整数");
    }
}

} // namespace

OperatorCommands::OperatorCommands(const MainWindowControls &controls, Transmitter &transmitter,
                                   LinkController &controller, QObject *parent)
    : QObject(parent)
    , m_controls(controls)
    , m_controller(controller)
    , m_head(*this, transmitter)
    , m_motion(m_head)
    , m_position(m_head, *controls.angleTimer, *controls.queryTimer) {
    connect(&m_head, &HeadCommands::markChanged, this, &OperatorCommands::showMark);
    connect(&m_head, &HeadCommands::cruiseChanged, this, &OperatorCommands::showCruise);
    connect(&m_motion, &HeadMotion::padShowsChanged, this, &OperatorCommands::showPad);
    connect(&m_head, &HeadCommands::fieldRewritten, this, &OperatorCommands::rewrite);
    connect(&m_position, &PositionCommands::fieldRewritten, this, &OperatorCommands::rewrite);
    connect(&m_head, &HeadCommands::message, this, &OperatorCommands::message);
    connect(&m_position, &PositionCommands::message, this, &OperatorCommands::message);
}

// Callers use the result unchecked, so a new CommandField needs its own case here.
QWidget *OperatorCommands::control(CommandField field) const {
    switch (field) {
    case CommandField::Address:
        return m_controls.address;
    case CommandField::PanSpeed:
        return m_controls.panSpeed;
    case CommandField::TiltSpeed:
        return m_controls.tiltSpeed;
    case CommandField::Preset:
        return m_controls.preset;
    case CommandField::Track:
        return m_controls.track;
    case CommandField::PanAngle:
        return m_controls.panAngle;
    case CommandField::TiltAngle:
        return m_controls.tiltAngle;
    case CommandField::Host:
        return m_controls.host;
    }
    return nullptr;
}

QString OperatorCommands::text(CommandField field) const {
    QWidget *widget = control(field);
    if (auto *list = qobject_cast<QComboBox *>(widget))
        return list->currentText();
    // Whatever is not a combo box is cast to QLineEdit without a check, so control() may return
    // only these two kinds.
    return static_cast<QLineEdit *>(widget)->text();
}

void OperatorCommands::deviceNumberSelected(int index) {
    if (m_controller.kind() != LinkKind::Network)
        return;
    m_controller.deviceNumberSelected();
    // The text is taken by index, so it does not depend on what the list's edit line shows at this
    // moment.
    m_head.deviceNumberChosen(m_controls.address->itemText(index));
}

void OperatorCommands::showMark(CommandField field, bool marked) {
    QWidget *widget = control(field);
    // The type selector also matches subclasses, and it keeps the colour off child widgets of
    // other types, which a bare declaration would reach.
    const char *type = qobject_cast<QComboBox *>(widget) ? "QComboBox" : "QLineEdit";
    widget->setProperty("invalid", marked);
    widget->setStyleSheet(
        marked ? QStringLiteral("%1 { background: #ffb0b0; }").arg(QLatin1String(type))
               : QString());
    widget->setToolTip(marked ? MarkTip(field) : QString());
}

void OperatorCommands::showCruise(bool active) {
    // The caption names what the next press does, so it offers to cancel while the cruise is
    // active.
    m_controls.cruise->setText(active ? CruiseCancelCaption : CruiseStartCaption);
    for (const PadButton &pad : m_controls.pad)
        pad.button->setEnabled(!active);
}

void OperatorCommands::showPad(quint8 directionBits) {
    for (const PadButton &pad : m_controls.pad)
        pad.button->setDown(directionBits != 0 && pad.directionBits == directionBits);
}

void OperatorCommands::rewrite(CommandField field, const QString &text) {
    QWidget *widget = control(field);
    if (auto *list = qobject_cast<QComboBox *>(widget))
        list->setEditText(text);
    else
        static_cast<QLineEdit *>(widget)->setText(text);
}

} // namespace tarvelo
