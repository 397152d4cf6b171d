#pragma once

// A device on SDL's own virtual joystick driver, plugged in on construction
// and pulled out on detach() or destruction: a gamepad that SDL knows (its
// axes, buttons and D-pad in SDL's gamepad order) or a plain joystick with
// two axes, a hat and two buttons. It takes a share of SDL's joystick part
// of its own, so it may outlive the window's poller or come before it.

#include "protocol/frame.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace tarvelo::testing {

class VirtualStick {
public:
    enum Kind { Gamepad, Joystick };

    explicit VirtualStick(Kind kind)
        : m_kind(kind) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
            return;
        m_initialised = true;
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = kind == Gamepad ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = kind == Gamepad ? SDL_CONTROLLER_AXIS_MAX : 2;
        desc.nbuttons = kind == Gamepad ? SDL_CONTROLLER_BUTTON_MAX : 2;
        desc.nhats = kind == Gamepad ? 0 : 1;
        desc.name = kind == Gamepad ? "tarvelo test gamepad" : "tarvelo test joystick";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0)
            return;
        m_handle = SDL_JoystickOpen(index);
        if (m_handle)
            m_id = SDL_JoystickInstanceID(m_handle);
    }

    ~VirtualStick() {
        detach();
        if (m_initialised)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    VirtualStick(const VirtualStick &) = delete;
    VirtualStick &operator=(const VirtualStick &) = delete;

    bool ok() const { return m_handle != nullptr; }

    // SDL's terms: y grows downwards.
    void setStick(int x, int y) {
        SDL_JoystickSetVirtualAxis(m_handle, 0, Sint16(x));
        SDL_JoystickSetVirtualAxis(m_handle, 1, Sint16(y));
    }

    // Direction bits of a move frame, as the D-pad or the hat shows them.
    void setPad(quint8 bits) {
        if (m_kind == Joystick) {
            SDL_JoystickSetVirtualHat(m_handle, 0, HatOf(bits));
            return;
        }
        const std::pair<quint8, SDL_GameControllerButton> buttons[] = {
            {DirUp, SDL_CONTROLLER_BUTTON_DPAD_UP},
            {DirDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
            {DirLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
            {DirRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT}};
        for (const auto &[bit, button] : buttons)
            SDL_JoystickSetVirtualButton(m_handle, button, (bits & bit) ? 1 : 0);
    }

    // The first or the second button: A and B of a gamepad.
    void setButton(int which, bool down) {
        SDL_JoystickSetVirtualButton(m_handle, which, down ? 1 : 0);
    }

    void detach() {
        if (!m_handle)
            return;
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == m_id)
                SDL_JoystickDetachVirtual(index);
        }
        SDL_JoystickClose(m_handle);
        m_handle = nullptr;
    }

private:
    static Uint8 HatOf(quint8 bits) {
        return Uint8(((bits & DirUp) ? SDL_HAT_UP : 0) | ((bits & DirDown) ? SDL_HAT_DOWN : 0) |
                     ((bits & DirLeft) ? SDL_HAT_LEFT : 0) |
                     ((bits & DirRight) ? SDL_HAT_RIGHT : 0));
    }

    Kind m_kind;
    bool m_initialised = false;
    SDL_Joystick *m_handle = nullptr;
    SDL_JoystickID m_id = -1;
};

} // namespace tarvelo::testing
