// X11: XKB's detectable auto-repeat, asked for on Qt's own connection.

#include "app/keyrepeat.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#if QT_CONFIG(xcb)
// The XKB header names a member "explicit", a C++ keyword.
#define explicit dont_use_cxx_explicit
#include <xcb/xkb.h>
#undef explicit
#endif

#include <cstdlib>

Q_LOGGING_CATEGORY(lcKeyRepeat, "tarvelo.keys", QtWarningMsg)

namespace tarvelo {

bool KeyRepeat::AskForPressesOnly() {
#if QT_CONFIG(xcb)
    // Other platforms may offer the interface too (offscreen, with no
    // connection): only Qt's X11 platform reads keys from X.
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection)
        return true; // another window system, which tells repeats apart itself
    // Qt uses the extension on this connection already; asking again is
    // harmless, and this does not depend on it.
    std::free(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr));
    const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t *reply = xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
        nullptr);
    const bool granted = reply && (reply->value & flag);
    std::free(reply);
    if (!granted)
        qCWarning(lcKeyRepeat) << "the X server repeats held keys with a release before each "
                                  "repeat: on a busy machine a held direction key may stutter";
    return granted;
#else
    return true;
#endif
}

} // namespace tarvelo
