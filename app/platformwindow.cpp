#include "platformwindow.h"

#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tarvelo::PlatformWindow {

void RemoveCloseAndMaximize(QWidget *window) {
#ifdef Q_OS_WIN
    HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(window->winId()), FALSE);
    if (menu) {
        RemoveMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
        RemoveMenu(menu, SC_CLOSE, MF_BYCOMMAND);
    }
#else
    Q_UNUSED(window);
#endif
}

void LetAnotherProcessComeForward() {
#ifdef Q_OS_WIN
    AllowSetForegroundWindow(ASFW_ANY);
#endif
}

} // namespace tarvelo::PlatformWindow
