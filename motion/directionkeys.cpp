#include "motion/directionkeys.h"

#include "protocol/frame.h"

#include <QtCore/qnamespace.h>

#include <algorithm>

namespace tarvelo {

quint8 DirectionKeys::DirectionOf(int key, bool onKeypad) {
    switch (key) {
    case Qt::Key_Up:
        return DirUp;
    case Qt::Key_Down:
        return DirDown;
    case Qt::Key_Left:
        return DirLeft;
    case Qt::Key_Right:
        return DirRight;
    default:
        break;
    }
    if (!onKeypad)
        return 0;
    switch (key) {
    case Qt::Key_8:
        return DirUp;
    case Qt::Key_2:
        return DirDown;
    case Qt::Key_4:
        return DirLeft;
    case Qt::Key_6:
        return DirRight;
    case Qt::Key_7:
    case Qt::Key_Home:
        return DirLeft | DirUp;
    case Qt::Key_9:
    case Qt::Key_PageUp:
        return DirRight | DirUp;
    case Qt::Key_1:
    case Qt::Key_End:
        return DirLeft | DirDown;
    case Qt::Key_3:
    case Qt::Key_PageDown:
        return DirRight | DirDown;
    default:
        return 0;
    }
}

void DirectionKeys::press(quint32 id, quint8 directionBits) {
    if (isDown(id))
        return;
    m_held.append({id, directionBits, !m_locked});
}

bool DirectionKeys::release(quint32 id) {
    return m_held.removeIf([id](const Held &key) { return key.id == id; }) > 0;
}

void DirectionKeys::releaseAll() {
    m_held.clear();
}

void DirectionKeys::setLocked(bool locked) {
    m_locked = locked;
    if (locked)
        silenceHeld();
}

void DirectionKeys::silenceHeld() {
    for (Held &key : m_held)
        key.counts = false;
}

bool DirectionKeys::isDown(quint32 id) const {
    return std::any_of(m_held.begin(), m_held.end(),
                       [id](const Held &key) { return key.id == id; });
}

quint8 DirectionKeys::direction() const {
    if (m_locked)
        return 0;
    quint8 bits = 0;
    for (const Held &key : m_held) {
        if (key.counts)
            bits |= key.bits;
    }
    const auto cancel = [&bits](quint8 opposites) {
        if ((bits & opposites) == opposites)
            bits &= quint8(~opposites);
    };
    cancel(DirLeft | DirRight);
    cancel(DirUp | DirDown);
    return bits;
}

} // namespace tarvelo
