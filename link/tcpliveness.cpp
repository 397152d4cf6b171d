#include "link/tcpliveness.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
// Needs the two above first.
#include <mstcpip.h>
#else
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace tarvelo::TcpLiveness {

namespace {

// Silence before the first probe; data left unacknowledged this long, or
// probes unanswered this long, end the link. A frame sent while probes go
// unanswered starts the limit for data afresh (the system forgets the
// silence the probes had already seen), so a dead device is noticed at
// worst about twice this limit after it died: still inside DeadPeerNoticed.
constexpr int IdleSeconds = 6;
[[maybe_unused]] constexpr int UnacknowledgedSeconds = 12;

} // namespace

#ifdef Q_OS_WIN

bool WatchForDeadPeer(qintptr descriptor) {
    const auto socket = SOCKET(descriptor);
    // Windows sends ten probes, a number that cannot be set: 6 s + 10 x 0.6 s.
    constexpr ULONG ProbeIntervalMs = 600;
    tcp_keepalive values{1, IdleSeconds * 1000, ProbeIntervalMs};
    DWORD returned = 0;
    bool ok = WSAIoctl(socket, SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned,
                       nullptr, nullptr) == 0;
#ifdef TCP_MAXRT
    const DWORD seconds = UnacknowledgedSeconds;
    ok = setsockopt(socket, IPPROTO_TCP, TCP_MAXRT, reinterpret_cast<const char *>(&seconds),
                    sizeof seconds) == 0 &&
         ok;
#endif
    return ok;
}

bool PeerHasHungUp(qintptr descriptor) {
    // Qt's sockets do not block, so the peek returns at once.
    char byte = 0;
    const int taken = recv(SOCKET(descriptor), &byte, 1, MSG_PEEK);
    return taken == 0 || (taken == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK);
}

#else

namespace {

// 6 s + 2 x 3 s, where the system has no limit for unanswered probes.
[[maybe_unused]] constexpr int ProbeIntervalSeconds = 3;
[[maybe_unused]] constexpr int ProbeCount = 2;

bool SetTcpOption(int socket, int level, int option, int value) {
    return setsockopt(socket, level, option, &value, sizeof value) == 0;
}

} // namespace

bool WatchForDeadPeer(qintptr descriptor) {
    const int socket = int(descriptor);
    bool ok = SetTcpOption(socket, SOL_SOCKET, SO_KEEPALIVE, 1);
#ifdef TCP_KEEPIDLE
    ok = SetTcpOption(socket, IPPROTO_TCP, TCP_KEEPIDLE, IdleSeconds) && ok;
#elif defined(TCP_KEEPALIVE) // macOS
    ok = SetTcpOption(socket, IPPROTO_TCP, TCP_KEEPALIVE, IdleSeconds) && ok;
#endif
#ifdef TCP_KEEPINTVL
    ok = SetTcpOption(socket, IPPROTO_TCP, TCP_KEEPINTVL, ProbeIntervalSeconds) && ok;
#endif
#ifdef TCP_KEEPCNT
    ok = SetTcpOption(socket, IPPROTO_TCP, TCP_KEEPCNT, ProbeCount) && ok;
#endif
#ifdef TCP_USER_TIMEOUT
    // Also ends a connection whose probes go unanswered for that long.
    ok = SetTcpOption(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, UnacknowledgedSeconds * 1000) && ok;
#endif
    return ok;
}

bool PeerHasHungUp(qintptr descriptor) {
    char byte = 0;
    const ssize_t taken = recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return taken == 0 || (taken < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

#endif

} // namespace tarvelo::TcpLiveness
