#include "link/portidentity.h"

namespace tarvelo {

ReopenVerdict MayReopen(const PortSighting &had, const std::optional<PortSighting> &now) {
    if (had.identity.pseudoTerminal && !had.viaLink)
        return ReopenVerdict::Never;
    if (!now)
        return ReopenVerdict::NotYet;
    // Whoever keeps the link pointed it at the device it names now.
    if (now->viaLink && now->device != had.device)
        return ReopenVerdict::Open;
    if (now->identity.pseudoTerminal || now->identity != had.identity)
        return ReopenVerdict::NotYet;
    return ReopenVerdict::Open;
}

} // namespace tarvelo
