#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

namespace tarvelo {

// Where the system keeps its local time zone.
inline const QString SystemZoneFile = QStringLiteral("/etc/localtime");

// While TZ is unset, the C library looks at the zone's file at every
// conversion to local time (glibc stats /etc/localtime each time), which
// the clock and the painting of the window do every second. Called first
// in main, before any thread starts: the zone is then read once from that
// file, and again only when LocalZoneWatch sees the file change. A TZ that
// is set is left alone (it is read once already). True when it took over.
bool ReadLocalZoneOnce(const QString &zoneFile = SystemZoneFile);

// Follows a change of the local time zone read once (a new zone chosen,
// a new release of the zone data) as the C library followed it before: the
// zone is read again as soon as its file or the file's folder changes.
// Nothing happens, and nothing wakes the program, while nothing changes.
class LocalZoneWatch : public QObject {
    Q_OBJECT
public:
    explicit LocalZoneWatch(const QString &zoneFile = SystemZoneFile, QObject *parent = nullptr);

signals:
    // The zone was read again.
    void reread();

private:
    void changed();
    void watch();

    QString m_zoneFile;
    QFileSystemWatcher m_watcher;
};

} // namespace tarvelo
