#include "joystick/devicenews.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tarvelo {

DeviceNews::DeviceNews(QObject *parent)
    : QObject(parent) {}

DeviceNews::~DeviceNews() {
    stop();
}

bool DeviceNews::offersNews(const QString &path) {
    return path.startsWith(QLatin1String("/dev/input/"));
}

bool DeviceNews::watch(const QString &path) {
    stop();
    // A node of its own: what is read here is not taken from SDL's.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DeviceNews::readAll);
    return true;
}

void DeviceNews::stop() {
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void DeviceNews::readAll() {
    char chunk[1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The end of the node or an error (ENODEV once the device is
        // pulled out): a readable node that is never drained would wake
        // the program without end.
        stop();
        emit ended();
        return;
    }
    emit news();
}

} // namespace tarvelo
