/*
 * Reads one joystick or gamepad through the SDL functions loaded at run time and reports it by
 * signals. poll() is the one step that drives it: it refreshes SDL's state, drops a device that
 * has gone, then searches for a device or reads the open one. m_joystick decides which;
 * m_controller is set beside it for a gamepad. The timer calls poll() until a settled device can
 * be watched through its node, then its news does. m_sdl is used unchecked, so nothing may poll
 * before start() has succeeded.
 */
#include "joystick/joystickpoller.h"

#include "joystick/sdlfunctions.h"
#include "protocol/frame.h"

#include <QLoggingCategory>

// Warnings show by default; the info lines about found and lost devices must be switched on. The
// SDL loader logs to this category too.
Q_LOGGING_CATEGORY(lcJoystick, "tarvelo.joystick", QtWarningMsg)

namespace tarvelo {

namespace {

// Init and quit take the same mask, so the destructor gives back just what start() took.
constexpr Uint32 SdlParts = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;

// Bits of m_buttons, independent of SDL's button numbers; readButtons() maps both kinds of device
// onto them.
constexpr quint32 LampOnBit = 1u << 0;
constexpr quint32 LampOffBit = 1u << 1;

QString SdlError(const SdlFunctions &sdl) {
    return QString::fromUtf8(sdl.SDL_GetError());
}

void SetHints(const SdlFunctions &sdl) {
    // SIGTERM belongs to the program's own session end.
    sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // There is no SDL window to have the focus: the stick drives whichever
    // window the operator is in.
    sdl.SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
}

// A diagonal hat has two bits set, so up and right together give DirUp | DirRight; a centred hat
// gives 0.
quint8 HatBits(Uint8 hat) {
    quint8 bits = 0;
    if (hat & SDL_HAT_UP)
        bits |= DirUp;
    if (hat & SDL_HAT_DOWN)
        bits |= DirDown;
    if (hat & SDL_HAT_LEFT)
        bits |= DirLeft;
    if (hat & SDL_HAT_RIGHT)
        bits |= DirRight;
    return bits;
}

// Opposite directions held together are both passed on here; the stick mapper's WithoutOpposites()
// is what drops such pairs.
quint8 DpadBits(const SdlFunctions &sdl, SDL_GameController *controller) {
    const auto held = [&sdl, controller](SDL_GameControllerButton button) {
        return sdl.SDL_GameControllerGetButton(controller, button) != 0;
    };
    quint8 bits = 0;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_UP))
        bits |= DirUp;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_DOWN))
        bits |= DirDown;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_LEFT))
        bits |= DirLeft;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT))
        bits |= DirRight;
    return bits;
}

// SDL's vertical axes grow downwards; the head's tilt grows upwards.
StickInput FromSdl(int x, int y, quint8 padBits) {
    // The negation is done in int: SDL's lowest value, -32768, becomes 32768, which 16 bits could
    // not hold.
    return StickInput{x, -y, padBits};
}

// Instance IDs rather than indexes: a device plugged in again gets a new ID, so the list differs
// even when its length does not.
QList<qint32> DeviceIds(const SdlFunctions &sdl) {
    QList<qint32> ids;
    for (int i = 0; i < sdl.SDL_NumJoysticks(); ++i)
        ids << sdl.SDL_JoystickGetDeviceInstanceID(i);
    return ids;
}

} // namespace

JoystickPoller::JoystickPoller(QObject *parent)
    : QObject(parent)
    , m_timer(this)
    , m_news(this) {
    connect(&m_timer, &QTimer::timeout, this, &JoystickPoller::poll);
    connect(&m_news, &DeviceNews::news, this, &JoystickPoller::poll);
    // The node went: the timer reads on until SDL, too, sees the device go.
    connect(&m_news, &DeviceNews::ended, this, [this] { m_timer.start(ReadIntervalMs); });
}

JoystickPoller::~JoystickPoller() {
    if (!m_started)
        return;
    // The device is closed while its subsystem still runs. The search timer that closeDevice()
    // restarts dies with this object before it can fire.
    closeDevice();
    m_sdl->SDL_QuitSubSystem(SdlParts);
}

bool JoystickPoller::start() {
    if (m_started)
        return true;
    // LoadSdl() keeps its first result, so a missing library fails every later start() as well,
    // while a failed SDL init may be tried again.
    const SdlFunctions *sdl = LoadSdl();
    if (!sdl)
        return false;
    // Needed before the init because the program keeps its own main(). The hints also come first,
    // since SDL looks at the signal handler hint while it initialises.
    sdl->SDL_SetMainReady();
    SetHints(*sdl);
    if (sdl->SDL_InitSubSystem(SdlParts) != 0) {
        qCWarning(lcJoystick) << "SDL cannot read joysticks:" << SdlError(*sdl);
        return false;
    }
    // The state is read directly; queued events would only pile up.
    sdl->SDL_JoystickEventState(SDL_IGNORE);
    sdl->SDL_GameControllerEventState(SDL_IGNORE);
    // Set only once the init has worked, so that after a failed start the destructor leaves SDL
    // alone.
    m_sdl = sdl;
    m_started = true;
    SDL_version version;
    sdl->SDL_GetVersion(&version);
    qCInfo(lcJoystick).nospace() << "SDL " << int(version.major) << '.' << int(version.minor) << '.'
                                 << int(version.patch) << " looks for joysticks";
    m_timer.start(SearchIntervalMs);
    // A device already plugged in is opened now, not one interval later, so attached() may be
    // emitted before start() returns.
    poll();
    return true;
}

void JoystickPoller::poll() {
    // Reads the open device and notices devices that came or went.
    m_sdl->SDL_JoystickUpdate();
    // loseDevice() clears m_joystick, so the same pass goes on to search and may open another
    // device at once. A device just opened is first read by the next poll.
    if (m_joystick && !m_sdl->SDL_JoystickGetAttached(m_joystick))
        loseDevice();
    if (!m_joystick)
        searchDevice();
    else
        readDevice();
}

void JoystickPoller::searchDevice() {
    const QList<qint32> ids = DeviceIds(*m_sdl);
    // A device that would not open is not tried again until the list changes.
    if (ids.isEmpty() || ids == m_seenDevices)
        return;
    // The first device that opens is used and the rest are left alone. If 3 and 4 both fail, {3,
    // 4} is remembered; once 5 joins them the lists differ and all three may be tried.
    for (int index = 0; index < ids.size(); ++index) {
        if (openDevice(index)) {
            // Forgotten on success, so that after a loss the remaining devices are tried even if
            // their list is an old one.
            m_seenDevices.clear();
            return;
        }
    }
    m_seenDevices = ids;
}

bool JoystickPoller::openDevice(int index) {
    if (m_sdl->SDL_IsGameController(index)) {
        m_controller = m_sdl->SDL_GameControllerOpen(index);
        // This handle belongs to the controller, so closeDevice() closes the controller alone.
        m_joystick = m_controller ? m_sdl->SDL_GameControllerGetJoystick(m_controller) : nullptr;
    } else {
        m_joystick = m_sdl->SDL_JoystickOpen(index);
    }
    if (!m_joystick) {
        qCWarning(lcJoystick) << "cannot open joystick" << index << SdlError(*m_sdl);
        return false;
    }
    m_name = QString::fromUtf8(m_sdl->SDL_JoystickName(m_joystick));
    m_openedFor.start();
    m_settled = false;
    // The timer is already running at the slower search pace; only its interval changes.
    m_timer.setInterval(ReadIntervalMs);
    qCInfo(lcJoystick) << "reading" << m_name << (m_controller ? "as a gamepad" : "as a joystick");
    emit attached(m_name);
    return true;
}

void JoystickPoller::loseDevice() {
    // Logged first, because closeDevice() clears the name.
    qCInfo(lcJoystick) << "lost" << m_name;
    closeDevice();
    emit detached();
}

void JoystickPoller::closeDevice() {
    m_news.stop();
    if (m_controller)
        m_sdl->SDL_GameControllerClose(m_controller);
    else if (m_joystick)
        m_sdl->SDL_JoystickClose(m_joystick);
    m_controller = nullptr;
    m_joystick = nullptr;
    m_name.clear();
    // start() rather than setInterval(), since the timer stands still while the device's news
    // drives the reading.
    m_timer.start(SearchIntervalMs);
}

void JoystickPoller::readDevice() {
    if (!m_settled) {
        // Until the device has settled, neither readings nor presses are reported.
        if (m_openedFor.elapsed() < SettleMs)
            return;
        // Buttons held while the device came are not presses.
        m_settled = true;
        m_buttons = readButtons();
        // From now on it is read when it reports, where the system says so
        // (SDL's virtual devices have no node and stay on the timer).
        const QString path = QString::fromUtf8(m_sdl->SDL_JoystickPath(m_joystick));
        // The timer stops only once the watch stands; otherwise it keeps reading. This pass then
        // continues below, so a stick that reports nothing more still gives its first reading.
        if (DeviceNews::offersNews(path) && m_news.watch(path)) {
            m_timer.stop();
            // What it reported before the node was watched, read now.
            m_sdl->SDL_JoystickUpdate();
            qCInfo(lcJoystick) << "reading" << m_name << "on the news of" << path;
        }
    }
    const quint32 buttons = readButtons();
    // Only buttons newly down count: with LampOn held before and both held now, just LampOff
    // remains. Releases emit nothing.
    const quint32 pressed = buttons & ~m_buttons;
    m_buttons = buttons;
    if (pressed & LampOnBit)
        emit buttonPressed(JoystickButton::LampOn);
    if (pressed & LampOffBit)
        emit buttonPressed(JoystickButton::LampOff);
    emit reading(readInput());
}

StickInput JoystickPoller::readInput() const {
    if (m_controller) {
        return FromSdl(m_sdl->SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_LEFTX),
                       m_sdl->SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_LEFTY),
                       DpadBits(*m_sdl, m_controller));
    }
    // Axes 0 and 1 count only as a pair; a device with fewer reads as centred, and one without a
    // hat as having no direction pressed.
    const bool twoAxes = m_sdl->SDL_JoystickNumAxes(m_joystick) >= 2;
    const bool hat = m_sdl->SDL_JoystickNumHats(m_joystick) >= 1;
    return FromSdl(twoAxes ? m_sdl->SDL_JoystickGetAxis(m_joystick, 0) : 0,
                   twoAxes ? m_sdl->SDL_JoystickGetAxis(m_joystick, 1) : 0,
                   hat ? HatBits(m_sdl->SDL_JoystickGetHat(m_joystick, 0)) : 0);
}

quint32 JoystickPoller::readButtons() const {
    if (m_controller) {
        return (m_sdl->SDL_GameControllerGetButton(m_controller, SDL_CONTROLLER_BUTTON_A)
                    ? LampOnBit
                    : 0) |
               (m_sdl->SDL_GameControllerGetButton(m_controller, SDL_CONTROLLER_BUTTON_B)
                    ? LampOffBit
                    : 0);
    }
    // The count is checked before each button, so a device with a single button can only switch
    // the lamp on.
    const int count = m_sdl->SDL_JoystickNumButtons(m_joystick);
    return (count >= 1 && m_sdl->SDL_JoystickGetButton(m_joystick, 0) ? LampOnBit : 0) |
           (count >= 2 && m_sdl->SDL_JoystickGetButton(m_joystick, 1) ? LampOffBit : 0);
}

} // namespace tarvelo
