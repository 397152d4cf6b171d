#pragma once

#include "app/mainwindowlayout.h"

#include "feedback/positioncommands.h"
#include "motion/headmotion.h"
#include "protocol/headcommands.h"

#include <QObject>
#include <QString>

class QWidget;

namespace tarvelo {

class LinkController;
class Transmitter;

// The operator's commands as the device control region gives them: the
// commands read their fields' texts from the controls, and the controls
// show what the commands say (a field's mark, the cruise caption and the
// pad's lock, a field the program rewrites, the pad's button that drives).
class OperatorCommands : public QObject, public CommandFields {
    Q_OBJECT
public:
    OperatorCommands(const MainWindowControls &controls, Transmitter &transmitter,
                     LinkController &controller, QObject *parent = nullptr);

    HeadCommands &head() { return m_head; }
    HeadMotion &motion() { return m_motion; }
    PositionCommands &position() { return m_position; }

    QString text(CommandField field) const override;

    // A device number chosen in 探照灯: on the network it takes the link
    // down and goes into the host's last part.
    void deviceNumberSelected(int index);

signals:
    void message(const QString &text);

private:
    QWidget *control(CommandField field) const;
    void showMark(CommandField field, bool marked);
    void showCruise(bool active);
    void showPad(quint8 directionBits);
    void rewrite(CommandField field, const QString &text);

    const MainWindowControls &m_controls;
    LinkController &m_controller;
    HeadCommands m_head;
    HeadMotion m_motion;
    PositionCommands m_position;
};

} // namespace tarvelo
