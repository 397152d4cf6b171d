#include "keydrive.h"

#include "directionbutton.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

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

KeyDrive::KeyDrive(QWidget *window, const QList<PadButton> &pad)
    : QObject(window)
    , m_window(window)
    , m_pad(pad) {
    // The application sees a key before the focused widget does, which
    // would otherwise take the arrows to move the focus.
    qApp->installEventFilter(this);
}

KeyDrive::~KeyDrive() {
    qApp->removeEventFilter(this);
}

void KeyDrive::letGoSilently() {
    m_keys.silenceHeld();
    if (m_holding)
        m_holding->showReleased();
    m_holding = nullptr;
}

bool KeyDrive::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        return keyPressed(static_cast<const QKeyEvent &>(*event));
    case QEvent::KeyRelease:
        return keyReleased(static_cast<const QKeyEvent &>(*event));
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        if (watched == m_window) {
            m_keys.releaseAll();
            follow();
        }
        return false;
    case QEvent::EnabledChange:
        if (isPadButton(watched))
            padLockChanged();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The mouse takes the pad over: its movement replaces the keys'.
        if (isPadButton(watched) && static_cast<QWidget *>(watched)->isEnabled())
            letGoSilently();
        return false;
    default:
        return false;
    }
}

bool KeyDrive::keyPressed(const QKeyEvent &event) {
    const quint32 id = KeyId(event);
    if (m_keys.isDown(id))
        return true; // a repeat, wherever the focus is now
    if (event.isAutoRepeat() || !drivesWith(event))
        return false;
    m_keys.press(id, DirectionOf(event));
    // While the mouse holds a button of the pad, the keys wait for it.
    if (mouseHolds())
        m_keys.silenceHeld();
    follow();
    return true;
}

bool KeyDrive::keyReleased(const QKeyEvent &event) {
    const quint32 id = KeyId(event);
    if (!m_keys.isDown(id))
        return false;
    // The key comes up only when it really does, not between two repeats.
    if (!event.isAutoRepeat() && m_keys.release(id))
        follow();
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

bool KeyDrive::isPadButton(const QObject *object) const {
    return std::any_of(m_pad.begin(), m_pad.end(),
                       [object](const PadButton &pad) { return pad.button == object; });
}

bool KeyDrive::mouseHolds() const {
    return std::any_of(m_pad.begin(), m_pad.end(), [this](const PadButton &pad) {
        return pad.button->isHeld() && pad.button != m_holding;
    });
}

// Locked from the first button the lock disables until the last one it
// enables again.
bool KeyDrive::padLocked() const {
    return std::any_of(m_pad.begin(), m_pad.end(),
                       [](const PadButton &pad) { return !pad.button->isEnabled(); });
}

void KeyDrive::padLockChanged() {
    m_keys.setLocked(padLocked());
    follow();
}

// Moves the hold to the button of the keys' direction. A change of
// direction hands over without a stop in between: the new movement
// replaces the old one, and only the last key let go stops the head.
void KeyDrive::follow() {
    const quint8 bits = m_keys.direction();
    DirectionButton *next = nullptr;
    for (const PadButton &pad : m_pad) {
        if (bits && pad.directionBits == bits)
            next = pad.button;
    }
    if (next == m_holding)
        return;
    if (m_holding) {
        // Under the cruise lock the cruise frame replaces the movement.
        if (next || padLocked())
            m_holding->showReleased();
        else
            m_holding->letGoFromKey();
    }
    m_holding = next;
    if (next)
        next->holdFromKey();
}

} // namespace tarvelo
