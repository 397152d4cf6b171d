#include "joystick/devicenews.h"

// No news of input devices on this platform: the poller reads them on its
// timer.

namespace tarvelo {

DeviceNews::DeviceNews(QObject *parent)
    : QObject(parent) {}

DeviceNews::~DeviceNews() = default;

bool DeviceNews::offersNews(const QString &) {
    return false;
}

bool DeviceNews::watch(const QString &) {
    return false;
}

void DeviceNews::stop() {}

void DeviceNews::readAll() {}

} // namespace tarvelo
