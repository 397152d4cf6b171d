// Built on Windows only.
#include <winsock2.h>

#ifndef FIXTURE_WINDOWS_BUILD
#error the definitions of the build are missing
#endif

bool SocketIsValid(SOCKET socket) {
    return socket != INVALID_SOCKET;
}
