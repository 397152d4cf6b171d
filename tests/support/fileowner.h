#pragma once

// Giving a file another owner and mode, for the tests that look at what a
// closed or foreign file does to the program.

#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace tarvelo::testing {

// Gives `path` the owner `owner` (its group unchanged) and the mode `mode`.
inline bool setOwnerAndMode(const QString &path, uid_t owner, mode_t mode) {
    const QByteArray local = QFile::encodeName(path);
    return ::chown(local.constData(), owner, gid_t(-1)) == 0 &&
           ::chmod(local.constData(), mode) == 0;
}

} // namespace tarvelo::testing
