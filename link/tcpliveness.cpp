#include "link/tcpliveness.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <cerrno>
#include <sys/socket.h>
#endif

namespace tarvelo::TcpLiveness {

#ifdef Q_OS_WIN

bool PeerHasHungUp(qintptr descriptor) {
    // Qt's sockets do not block, so the peek returns at once.
    char byte = 0;
    const int taken = recv(SOCKET(descriptor), &byte, 1, MSG_PEEK);
    return taken == 0 || (taken == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK);
}

#else

bool PeerHasHungUp(qintptr descriptor) {
    char byte = 0;
    const ssize_t taken = recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return taken == 0 || (taken < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

#endif

} // namespace tarvelo::TcpLiveness
