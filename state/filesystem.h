#pragma once

#include <QString>

class QFileDevice;

namespace tarvelo {

// The few questions about files that Qt has no word for, in one place.

// How many names the file at `path` has in its file system (hard links);
// 0 when it cannot be told.
int HardLinkCount(const QString &path);

// Whether the file at `path` belongs to the user the program runs as, so
// that a file another user put into a shared folder (the temporary folder)
// is never taken for the program's own. Always true on Windows, where the
// temporary folder is the user's own.
bool OwnedByThisUser(const QString &path);

// Waits until what was written to the open file is on the disk, so that a
// power cut cannot undo it. False when the system says it could not.
bool SyncToDisk(QFileDevice &file);

} // namespace tarvelo
