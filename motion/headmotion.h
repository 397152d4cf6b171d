#pragma once

#include "motion/directionkeys.h"
#include "protocol/frame.h"
#include "protocol/transmitter.h"

#include <QObject>

#include <array>
#include <bitset>
#include <optional>

namespace tarvelo {

class HeadCommands;

// The ways the operator holds the head moving.
enum class MotionSource { Pad, Keys, Stick };

// The one owner of the head's manual motion. The direction pad, the
// direction keys and the stick report their holds here and send nothing
// themselves; this object decides which of them drives and sends.
//
// The latest source to take hold drives. When it lets go, a source still
// held takes over and its movement goes out; the stop goes out only when
// none is left. While cruise runs (as HeadCommands says) nothing drives, and
// a source held across its start counts for nothing until it has let go.
//
// It is also the one record of what the head was last told, by address, as
// every frame that goes out says it: a movement there, and no stop after
// it. A movement or a stop to one address stops the movements still running
// at the others (the device number changed while the head moved), and
// stopIfMoving() stops them all.
class HeadMotion : public QObject {
    Q_OBJECT
public:
    explicit HeadMotion(HeadCommands &commands, QObject *parent = nullptr);

    // A button of the pad pressed (its direction bits) and let go.
    void padHeld(quint8 directionBits);
    void padLetGo();

    // A direction key went down or came up; `id` tells the physical keys
    // apart. A key already down (a repeat) changes nothing.
    void keyPressed(quint32 id, quint8 directionBits);
    void keyReleased(quint32 id);
    // Every key counts as up: the window no longer has the keyboard.
    void keysLetGo();
    bool keyIsDown(quint32 id) const { return m_keys.isDown(id); }

    // What the stick asks for now at its own speeds; no bits: at rest.
    void stickMoved(quint8 directionBits, quint8 panSpeed, quint8 tiltSpeed);

    // A stop to every address told to move and not to stop since, and every
    // source held now moves nothing until it has let go: the program lets
    // go of the link, or a link came back on a head that moved on unseen.
    void stopIfMoving();

    // The direction that the pad or the keys drive (its button looks
    // pressed), 0 while the stick or nothing drives.
    quint8 padShows() const { return m_padShows; }
    std::optional<MotionSource> driver() const;

signals:
    void padShowsChanged(quint8 directionBits);

private:
    // What a source asks for: direction bits (none while it is let go) and,
    // for the stick, its own speeds; the pad and the keys move at the
    // fields' speeds.
    struct Wish {
        quint8 bits = 0;
        quint8 pan = 0;
        quint8 tilt = 0;
        bool operator==(const Wish &) const = default;
    };
    struct Hold {
        Wish wish;
        quint64 since = 0;     // when it took hold, to find the latest
        bool silenced = false; // held across a stop or cruise: waits to let go
    };
    // A hold that drives: a new hold is a new drive, also in the same
    // direction (every press of the pad sends its movement).
    struct Drive {
        MotionSource source;
        quint64 since;
        Wish wish;
        bool operator==(const Drive &) const = default;
    };

    Hold &hold(MotionSource source) { return m_holds[int(source)]; }
    const Hold &hold(MotionSource source) const { return m_holds[int(source)]; }
    void report(MotionSource source, const Wish &wish, bool pressed);
    void follow(FrameOrigin origin);
    void silenceAll();
    void cruiseChanged(bool active);
    void showPad();
    void sendMovement(const Drive &drive);
    void sendStop(FrameOrigin origin);
    void stopMoving(std::optional<quint8> except, FrameOrigin origin);
    void frameSent(const Frame &frame);

    HeadCommands &m_commands;
    DirectionKeys m_keys;
    std::array<Hold, 3> m_holds;
    quint64 m_holdCount = 0;
    // What this object last asked of the head; none after a stop.
    std::optional<Drive> m_driving;
    quint8 m_padShows = 0;
    // By address: a movement was the last motion frame that went out there.
    std::bitset<256> m_moving;
};

} // namespace tarvelo
