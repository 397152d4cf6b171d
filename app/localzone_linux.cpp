#include "app/localzone.h"

#include <QFileInfo>

#include <ctime>

namespace tarvelo {

namespace {

// glibc reads the zone again only when the text of TZ changes, so the same
// file is named in two ways in turn.
QByteArray g_spellings[2];
int g_current = 0;
bool g_tookOver = false;

void UseSpelling(int spelling) {
    g_current = spelling;
    qputenv("TZ", g_spellings[spelling]);
    tzset();
}

} // namespace

bool ReadLocalZoneOnce(const QString &zoneFile) {
    if (qEnvironmentVariableIsSet("TZ"))
        return false;
    const QFileInfo file(zoneFile);
    const QByteArray path = QFile::encodeName(file.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(file.absolutePath());
    g_spellings[0] = ':' + path;
    g_spellings[1] = ':' + folder + "/." + path.sliced(folder.size());
    g_tookOver = true;
    UseSpelling(0);
    return true;
}

LocalZoneWatch::LocalZoneWatch(const QString &zoneFile, QObject *parent)
    : QObject(parent)
    , m_zoneFile(zoneFile) {
    if (!g_tookOver)
        return;
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &LocalZoneWatch::changed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &LocalZoneWatch::changed);
    watch();
}

// The file itself (through a link, the zone's file it names) changes when
// the zone data is updated; the folder when the link is replaced by one to
// another zone.
void LocalZoneWatch::watch() {
    const QFileInfo file(m_zoneFile);
    if (!m_watcher.files().contains(m_zoneFile) && file.exists())
        m_watcher.addPath(m_zoneFile);
    if (m_watcher.directories().isEmpty())
        m_watcher.addPath(file.absolutePath());
}

void LocalZoneWatch::changed() {
    UseSpelling(1 - g_current);
    // A file replaced is no longer watched under its name.
    watch();
    emit reread();
}

} // namespace tarvelo
