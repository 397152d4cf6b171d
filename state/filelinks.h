#pragma once

#include <QString>

namespace tarvelo {

// How many names the file at `path` has in its file system (hard links);
// 0 when it cannot be told. The one place that asks the system for it.
int HardLinkCount(const QString &path);

} // namespace tarvelo
