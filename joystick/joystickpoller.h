#pragma once

#include "joystick/devicenews.h"
#include "joystick/stickmapper.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// SDL's own names for its device handles, so this header needs no SDL.
struct _SDL_Joystick;
struct _SDL_GameController;

namespace tarvelo {

struct SdlFunctions;

enum class JoystickButton {
    LampOn,  // gamepad A, or button 1 of a joystick
    LampOff, // gamepad B, or button 2 of a joystick
};

// Reads one joystick, gamepad or PTZ keyboard through SDL (no SDL window):
// the first device found drives, the next one found takes over when it
// goes. A gamepad that SDL knows is read as one (left stick, D-pad, A and
// B); any other device by its first two axes, its first hat and its first
// two buttons.
//
// Runs on the program's own thread. While no device is present it looks
// for one now and then. A device is read when it has news, where the system
// tells of it (DeviceNews), and otherwise every few milliseconds.
class JoystickPoller : public QObject {
    Q_OBJECT
public:
    // While no device is present: a new one is found within this time.
    static constexpr int SearchIntervalMs = 250;
    // While a device is present that gives no news: how often it is read.
    static constexpr int ReadIntervalMs = 16;
    // A device that has just been opened is not read for this long, so that
    // the first reading is the device's own and not SDL's zeros from before
    // its first report.
    static constexpr int SettleMs = 100;

    explicit JoystickPoller(QObject *parent = nullptr);
    ~JoystickPoller() override;

    // Loads SDL, starts its joystick support and the polling. False when
    // the program is built without SDL, the system has no SDL 2 or SDL
    // cannot start; the reason is logged.
    bool start();
    bool started() const { return m_started; }
    bool hasDevice() const { return m_joystick != nullptr; }
    // The device present is read on its news, not on the timer.
    bool readsOnNews() const { return m_news.watching(); }
    QString deviceName() const { return m_name; }

signals:
    void attached(const QString &name);
    void detached();
    // Every read of the device, changed or not: on each of its news, or
    // on each tick of the timer.
    void reading(const tarvelo::StickInput &input);
    void buttonPressed(tarvelo::JoystickButton button);

private:
    void poll();
    void searchDevice();
    bool openDevice(int index);
    void loseDevice();
    void closeDevice();
    void readDevice();
    StickInput readInput() const;
    quint32 readButtons() const;

    QTimer m_timer;
    DeviceNews m_news;
    const SdlFunctions *m_sdl = nullptr; // set once started
    bool m_started = false;
    _SDL_Joystick *m_joystick = nullptr;
    _SDL_GameController *m_controller = nullptr; // set when read as a gamepad
    QString m_name;
    QElapsedTimer m_openedFor;
    bool m_settled = false;
    quint32 m_buttons = 0;
    QList<qint32> m_seenDevices; // instance ids of the last search that opened none
};

} // namespace tarvelo
