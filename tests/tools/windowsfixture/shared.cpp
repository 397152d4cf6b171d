// Built everywhere, with a branch for Windows.
#ifdef _WIN32
#include <windows.h>

unsigned long ProcessId() {
    const DWORD id = GetCurrentProcessId();
    return id;
}
#else
#include <unistd.h>

unsigned long ProcessId() {
    return static_cast<unsigned long>(getpid());
}
#endif
