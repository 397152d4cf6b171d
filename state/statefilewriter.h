#pragma once

#include <QByteArray>
#include <QString>

namespace tarvelo {

// Writes `content` as the whole file at `path`, only over a regular file (a
// link to one is followed) or where nothing is. The new content goes into a
// temporary file beside the old one and replaces it only when complete;
// where the folder takes no new file, an existing file is written in place
// instead, with every write checked. False when it could not be written;
// the old file is then untouched, except after a failed write in place.
bool WriteStateFile(const QString &path, const QByteArray &content);

} // namespace tarvelo
