#pragma once

#include <QtGlobal>

#include <chrono>

namespace tarvelo::TcpLiveness {

// A device that dies without closing the connection (switched off, a cable
// cut beyond a switch) sends nothing more, and TCP alone would wait for it
// for hours. Probes on an idle connection and a limit for data left
// unacknowledged notice it within this time, idle or sending.
inline constexpr std::chrono::seconds DeadPeerNoticed{30};

// Sets the system's keepalive and retransmission limits on a connected
// socket (Linux: TCP_KEEPIDLE, TCP_KEEPINTVL, TCP_KEEPCNT, TCP_USER_TIMEOUT;
// Windows: SIO_KEEPALIVE_VALS, TCP_MAXRT). False when the system refused
// one of them.
bool WatchForDeadPeer(qintptr descriptor);

// The peer's close or reset has already arrived on the socket, even if
// nobody has read it yet. Nothing is taken from the socket.
bool PeerHasHungUp(qintptr descriptor);

} // namespace tarvelo::TcpLiveness
