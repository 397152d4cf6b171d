#pragma once

#include "protocol/headcommands.h"

#include <QObject>
#include <QString>

#include <memory>

class QTimer;

namespace tarvelo {

class PacedSequence;

// 确认发送角度 and 位置查询: each only starts its pair of frames, paced by its
// timer, pan first and tilt five ticks later. The angle boxes are read as
// each frame is built; an angle box is range-checked on every change.
class PositionCommands : public QObject {
    Q_OBJECT
public:
    PositionCommands(HeadCommands &commands, QTimer &angleTimer, QTimer &queryTimer,
                     QObject *parent = nullptr);
    ~PositionCommands() override;

    void startSendingAngles();
    void startQueryingPosition();
    // The timers' ticks; their owner connects the timeouts here.
    void angleTimerTick();
    void queryTimerTick();
    int setAngleTickCount() const;
    int queryTickCount() const;

    // The range test of an angle box (PanAngle or TiltAngle), on every
    // change of its text. A box marked for holding no number loses its mark
    // once it holds one.
    void checkAngle(CommandField box);

signals:
    // A message for the operator; the check goes on when it is closed.
    void message(const QString &text);
    void fieldRewritten(tarvelo::CommandField field, const QString &text);

private:
    void sendAngle(CommandField box, Frame (*build)(quint8, quint16));

    HeadCommands &m_commands;
    std::unique_ptr<PacedSequence> m_angleSequence;
    std::unique_ptr<PacedSequence> m_querySequence;
};

} // namespace tarvelo
