#include "state/statefilewriter.h"

#include <QFileInfo>
#include <QSaveFile>

namespace tarvelo {

namespace {

// Unbuffered, so that a short write (a full disk reports none as an error)
// shows in write()'s count.
bool WriteAll(QFileDevice &file, const QByteArray &content) {
    return file.write(content) == content.size();
}

} // namespace

bool WriteStateFile(const QString &path, const QByteArray &content) {
    const QFileInfo info(path);
    // A device, a pipe or a folder is neither replaced nor written to, and
    // a link leading nowhere is not followed to make a file.
    if ((info.exists() || info.isSymLink()) && !info.isFile())
        return false;
    QSaveFile file(info.isSymLink() ? info.canonicalFilePath() : path);
    // Where the folder takes no temporary file the old file is overwritten,
    // as the program always did before it saved through one.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (WriteAll(file, content))
        return file.commit();
    file.cancelWriting();
    return false;
}

} // namespace tarvelo
