#include "app/keydrive.h"

#include "app/keyrepeat.h"

#include "motion/headmotion.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tarvelo {

namespace {

// A widget that uses the arrow keys for its own text or entries.
bool TakesTyping(const QWidget *widget) {
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget) ||
           qobject_cast<const QAbstractItemView *>(widget) ||
           qobject_cast<const QAbstractSpinBox *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget);
}

bool InsideTypingField(const QWidget *widget) {
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        if (TakesTyping(widget))
            return true;
    }
    return false;
}

// One physical key, whatever NumLock made of it meanwhile; where the
// platform gives no scan code, its key and whether it is on the keypad.
quint32 KeyId(const QKeyEvent &event) {
    if (event.nativeScanCode() != 0)
        return event.nativeScanCode();
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    return quint32(event.key()) ^ (keypad ? 0x80000000u : 0u);
}

quint8 DirectionOf(const QKeyEvent &event) {
    return DirectionKeys::DirectionOf(event.key(), event.modifiers() & Qt::KeypadModifier);
}

} // namespace

KeyDrive::KeyDrive(QWidget *window, HeadMotion &motion)
    : QObject(&motion)
    , m_window(window)
    , m_motion(motion) {
    // The application sees a key before the focused widget does, which
    // would otherwise take the arrows to move the focus.
    qApp->installEventFilter(this);
    // A held key must not seem to come up between its repeats.
    KeyRepeat::AskForPressesOnly();
}

KeyDrive::~KeyDrive() {
    qApp->removeEventFilter(this);
}

bool KeyDrive::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        return keyPressed(static_cast<const QKeyEvent &>(*event));
    case QEvent::KeyRelease:
        return keyReleased(static_cast<const QKeyEvent &>(*event));
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        if (watched == m_window)
            m_motion.keysLetGo();
        return false;
    default:
        return false;
    }
}

bool KeyDrive::keyPressed(const QKeyEvent &event) {
    const quint32 id = KeyId(event);
    if (m_motion.keyIsDown(id))
        return true; // a repeat, wherever the focus is now
    if (event.isAutoRepeat() || !drivesWith(event))
        return false;
    m_motion.keyPressed(id, DirectionOf(event));
    return true;
}

bool KeyDrive::keyReleased(const QKeyEvent &event) {
    const quint32 id = KeyId(event);
    if (!m_motion.keyIsDown(id))
        return false;
    // The key comes up only when it really does, not between two repeats.
    if (!event.isAutoRepeat())
        m_motion.keyReleased(id);
    return true;
}

bool KeyDrive::drivesWith(const QKeyEvent &event) const {
    constexpr Qt::KeyboardModifiers shortcuts =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (DirectionOf(event) == 0 || (event.modifiers() & shortcuts))
        return false;
    const QWidget *focus = QApplication::focusWidget();
    const QWidget *window = focus ? focus->window() : QApplication::activeWindow();
    return window == m_window && !InsideTypingField(focus);
}

} // namespace tarvelo
