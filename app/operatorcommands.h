#pragma once

#include "main_window_layout.h"

#include "protocol/frame.h"
#include "protocol/transmitter.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QComboBox;

namespace tarvelo {

class LinkController;
class PacedSequence;

// The operator's commands to the head, as the fields of the device control
// region give them: each reads the device address and its numbers from
// their fields, fills the window's CommandFrame and hands it to the
// transmit path. A field whose text is no byte is marked and its command
// is not sent.
class OperatorCommands : public QObject {
    Q_OBJECT
public:
    OperatorCommands(const MainWindowControls &controls, Transmitter &transmitter,
                     LinkController &controller, QObject *parent = nullptr);
    ~OperatorCommands() override;

    const Frame &commandFrame() const { return m_commandFrame; }
    bool autoCruiseActive() const { return m_autoCruiseActive; }

    // Bytes 0 to 5 of the built frame into CommandFrame, then SendFrame.
    void SendFrame(const Frame &built, FrameOrigin origin = FrameOrigin::Operator);
    std::optional<quint8> DeviceAddress();
    // A field's byte; a field whose text is no byte is marked.
    std::optional<quint8> fieldByte(QComboBox *field);
    void sendWithAddress(const FrameBuilder &build, FrameOrigin origin = FrameOrigin::Operator);
    void sendWithNumber(QComboBox *field, Frame (*build)(quint8, quint8));

    void directionHeld(quint8 directionBits);
    void directionLetGo();
    void toggleCruise();
    void cruiseModeSelected(int index);
    void deviceNumberSelected(int index);
    // A marked field loses its mark once its text is a byte again.
    void fieldEdited(QComboBox *field, const QString &text);

    // 确认发送角度 and 位置查询 start their paced pairs of frames; the
    // window's timers drive them through the two tick steps.
    void startSendingAngles();
    void startQueryingPosition();
    void angleTimerTick();
    void queryTimerTick();
    int setAngleTickCount() const;
    int queryTickCount() const;
    // The range test of an angle box, on every change of its text.
    void checkPanAngle();
    void checkTiltAngle();

signals:
    // A message for the operator; the command goes on when it is closed.
    void message(const QString &text);

private:
    void sendAngle(QLineEdit *box, Frame (*build)(quint8, quint16));
    void checkAngleBox(QLineEdit *box, double maximum, const QString &warning);

    const MainWindowControls &m_controls;
    Transmitter &m_transmitter;
    LinkController &m_controller;
    Frame m_commandFrame{};
    bool m_autoCruiseActive = false;
    std::unique_ptr<PacedSequence> m_angleSequence;
    std::unique_ptr<PacedSequence> m_querySequence;
};

} // namespace tarvelo
