#pragma once

#include <QList>
#include <QtGlobal>

namespace tarvelo {

// The way the held direction keys drive the head. Keys held together add
// up: up and left make up-left, while left and right (or up and down) take
// each other back. While the pad is locked no key drives, and a key held
// when the lock came counts for nothing until it has come up once, so that
// unlocking never starts the head by itself.
class DirectionKeys {
public:
    // The direction bits of a key (Qt::Key), or 0 for a key that drives
    // nothing: the arrow keys, and on the numeric keypad its eight
    // directions with NumLock on (digits) or off (arrows, Home, PgUp, End,
    // PgDn).
    static quint8 DirectionOf(int key, bool onKeypad);

    // A key went down; `id` tells the physical keys apart. A key that is
    // already down (a repeat) changes nothing.
    void press(quint32 id, quint8 directionBits);
    // A key came up; false if it was not down.
    bool release(quint32 id);
    // Every key counts as up: the window no longer has the keyboard.
    void releaseAll();
    void setLocked(bool locked);
    // The keys held now count for nothing until they have come up once:
    // the head was stopped behind them.
    void silenceHeld();

    bool isDown(quint32 id) const;
    // The direction the keys drive now, 0 for none.
    quint8 direction() const;

private:
    struct Held {
        quint32 id;
        quint8 bits;
        bool counts; // false for a key held across a lock
    };
    QList<Held> m_held;
    bool m_locked = false;
};

} // namespace tarvelo
