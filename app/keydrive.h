#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace tarvelo {

class HeadMotion;

// The direction keys of the window, reported to the head's motion as they
// go down and come up; key repeat reports nothing. A field that takes typing
// (a text box, a list) keeps every key while it has the focus, and the
// window losing the keyboard lets go of every key. It lives no longer than
// the motion it reports to.
class KeyDrive : public QObject {
    Q_OBJECT
public:
    KeyDrive(QWidget *window, HeadMotion &motion);
    ~KeyDrive() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool keyPressed(const QKeyEvent &event);
    bool keyReleased(const QKeyEvent &event);
    bool drivesWith(const QKeyEvent &event) const;

    QWidget *m_window;
    HeadMotion &m_motion;
};

} // namespace tarvelo
