#pragma once

// The SDL functions the poller calls, taken from the SDL library at run time
// rather than linked, so that neither the program's start nor its package
// carries SDL: the program runs without it and reads no joystick then.
// SDL's headers give the functions' types only.

// The program keeps its own main(); SDL only reads devices.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#define TARVELO_SDL_FUNCTIONS(X)                                                                   \
    X(SDL_GetError)                                                                                \
    X(SDL_SetHint)                                                                                 \
    X(SDL_SetMainReady)                                                                            \
    X(SDL_InitSubSystem)                                                                           \
    X(SDL_QuitSubSystem)                                                                           \
    X(SDL_GetVersion)                                                                              \
    X(SDL_JoystickEventState)                                                                      \
    X(SDL_GameControllerEventState)                                                                \
    X(SDL_JoystickUpdate)                                                                          \
    X(SDL_NumJoysticks)                                                                            \
    X(SDL_JoystickGetDeviceInstanceID)                                                             \
    X(SDL_IsGameController)                                                                        \
    X(SDL_JoystickOpen)                                                                            \
    X(SDL_JoystickClose)                                                                           \
    X(SDL_JoystickGetAttached)                                                                     \
    X(SDL_JoystickName)                                                                            \
    X(SDL_JoystickPath)                                                                            \
    X(SDL_JoystickNumAxes)                                                                         \
    X(SDL_JoystickNumHats)                                                                         \
    X(SDL_JoystickNumButtons)                                                                      \
    X(SDL_JoystickGetAxis)                                                                         \
    X(SDL_JoystickGetHat)                                                                          \
    X(SDL_JoystickGetButton)                                                                       \
    X(SDL_GameControllerOpen)                                                                      \
    X(SDL_GameControllerClose)                                                                     \
    X(SDL_GameControllerGetJoystick)                                                               \
    X(SDL_GameControllerGetAxis)                                                                   \
    X(SDL_GameControllerGetButton)

namespace tarvelo {

// One pointer per function, named as SDL names it.
struct SdlFunctions {
#define TARVELO_SDL_POINTER(name) decltype(&::name) name = nullptr;
    TARVELO_SDL_FUNCTIONS(TARVELO_SDL_POINTER)
#undef TARVELO_SDL_POINTER
};

// The functions of the SDL 2 library of this system, loaded at the first
// call and kept for the rest of the run. Null when the library or one of
// the functions is missing; that is logged once, at the first call.
const SdlFunctions *LoadSdl();

} // namespace tarvelo
