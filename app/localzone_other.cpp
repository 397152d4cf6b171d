#include "app/localzone.h"

namespace tarvelo {

// Elsewhere the local time is not found through a file that is looked at
// at every conversion; nothing is taken over or watched.
bool ReadLocalZoneOnce(const QString &) {
    return false;
}

LocalZoneWatch::LocalZoneWatch(const QString &zoneFile, QObject *parent)
    : QObject(parent)
    , m_zoneFile(zoneFile) {}

void LocalZoneWatch::changed() {}

void LocalZoneWatch::watch() {}

} // namespace tarvelo
