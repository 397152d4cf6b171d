#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace tarvelo {

// Tells when an input device has news, where the platform says so: on
// Linux its event node (/dev/input/event5) becomes readable whenever the
// device reports. Only the wake-up is taken from the node; what is read from
// it is thrown away, and the device itself is read through SDL. Elsewhere
// there is no such news and watch() says so.
class DeviceNews : public QObject {
    Q_OBJECT
public:
    explicit DeviceNews(QObject *parent = nullptr);
    ~DeviceNews() override;

    // Whether the node at `path` is one whose news is watched: the
    // system's input device nodes, never a path of SDL's own devices.
    static bool offersNews(const QString &path);

    // Starts watching the node at `path` in place of any earlier one; false
    // when it cannot be opened or the platform gives no news.
    bool watch(const QString &path);
    void stop();
    bool watching() const { return m_fd >= 0; }

signals:
    // The device reported something since the last news.
    void news();
    // The node failed or went with its device: no more news come from it,
    // and the watch is over.
    void ended();

private:
    void readAll();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tarvelo
