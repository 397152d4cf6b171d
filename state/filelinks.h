#pragma once

#include <QString>

namespace tarvelo {

// How many names the file at `path` has in its file system (hard links);
// 0 when it cannot be told. The one place that asks the system for it.
int HardLinkCount(const QString &path);

// Whether the file at `path` belongs to the user the program runs as, so
// that a file another user put into a shared folder (the temporary folder)
// is never taken for the program's own. Always true on Windows, where the
// temporary folder is the user's own.
bool OwnedByThisUser(const QString &path);

} // namespace tarvelo
