#pragma once

#include "state/filesystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tarvelo {

// Writes `content` as the whole file at `path`, only over a regular file (a
// link to one is followed) or where nothing is. The new content goes into a
// temporary file beside the old one and replaces it only when complete.
// A file with more than one name (a hard link) keeps its names, and a file
// in a folder that takes no new file is still written: both are written in
// place, over the old bytes, the tail cut last. Before that the old content
// is kept in a file of its own (InterruptedSaveCopies), so that a save cut
// short at any moment leaves either the new content or a way back to the
// old (RestoreInterruptedSave). False when it could not be written; the old
// content is then where it was.
bool WriteStateFile(const QString &path, const QByteArray &content);

// Makes a new file at `path` holding `content`: written whole and synced
// under a temporary name beside it, then given `path` only where nothing at
// all is at that name, a link leading nowhere included. Another user's file
// or a link there is neither written nor followed, and a write cut short
// never bears the name. NameTaken when something is at `path`.
FileError WriteNewFile(const QString &path, const QByteArray &content);

// Where an in-place save of `path` may keep the old content meanwhile, in
// the order they are tried: beside the file, the user's data folder, the
// user's runtime folder ($XDG_RUNTIME_DIR), all places of the user's own and
// never a folder shared by all users. A name taken by anything but a copy of
// the program's own sends the copy on to the next place. Only one of them
// holds a copy at any time.
QStringList InterruptedSaveCopies(const QString &path);

// At start-up: an in-place save of `path` that was cut short leaves its
// copy of the old content behind; the old content is written back and the
// copy removed. False when a copy was found but could not be put back (it
// then stays for the next start).
bool RestoreInterruptedSave(const QString &path);

// At start-up: the temporary files that a save into `folder` leaves behind
// when it is cut short before the rename ("321.ini.hJAfaF") are removed,
// for the files named in `names` only.
void RemoveStaleTemporaryFiles(const QString &folder, const QStringList &names);

} // namespace tarvelo
