#pragma once

#include <QtGlobal>

namespace tarvelo::TcpLiveness {

// The peer's close or reset has already arrived on the socket, even if
// nobody has read it yet. Nothing is taken from the socket.
bool PeerHasHungUp(qintptr descriptor);

} // namespace tarvelo::TcpLiveness
