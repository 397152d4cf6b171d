#include "app/platformwindow.h"

#include <QWidget>

#ifdef Q_OS_WIN
#include <cstdio>
#include <windows.h>
#endif

namespace tarvelo::PlatformWindow {

void RemoveCloseAndMaximize(QWidget *window) {
#ifdef Q_OS_WIN
    // FALSE yields this window's own copy of the menu, which can be altered without touching other
    // windows.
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

void ReachTheStartingConsole() {
#ifdef Q_OS_WIN
    // Each stream is judged alone: with output sent to a file and no error handle, only stderr is
    // reopened.
    const bool noOutput = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_UNKNOWN;
    const bool noErrors = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_UNKNOWN;
    if ((!noOutput && !noErrors) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    FILE *reopened = nullptr;
    if (noOutput)
        freopen_s(&reopened, "CONOUT$", "w", stdout);
    if (noErrors)
        freopen_s(&reopened, "CONOUT$", "w", stderr);
#endif
}

} // namespace tarvelo::PlatformWindow
