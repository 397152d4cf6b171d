#pragma once

#include "main_window_layout.h"

#include "protocol/directionkeys.h"

#include <QObject>

class QKeyEvent;
class QWidget;

namespace tarvelo {

// The direction keys drive the head through the direction pad's buttons,
// as a mouse holding them would: a key held moves the head, the last key
// let go sends one stop, key repeat sends nothing. A field that takes
// typing (a text box, a list) keeps every key while it has the focus. The
// window losing the keyboard lets go of every key, and while cruise locks
// the pad the keys move nothing. The mouse and the keys hold the pad one at
// a time: a mouse press takes it over from the keys, and keys pressed while
// the mouse holds it move nothing until they come up.
class KeyDrive : public QObject {
    Q_OBJECT
public:
    KeyDrive(QWidget *window, const QList<PadButton> &pad);
    ~KeyDrive() override;

    // The head was stopped before the link went down: the keys held now
    // move nothing until they come up, and no button looks pressed by them.
    void letGoSilently();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool keyPressed(const QKeyEvent &event);
    bool keyReleased(const QKeyEvent &event);
    bool drivesWith(const QKeyEvent &event) const;
    bool isPadButton(const QObject *object) const;
    bool padLocked() const;
    bool mouseHolds() const;
    void padLockChanged();
    void follow();

    QWidget *m_window;
    QList<PadButton> m_pad;
    DirectionKeys m_keys;
    DirectionButton *m_holding = nullptr;
};

} // namespace tarvelo
