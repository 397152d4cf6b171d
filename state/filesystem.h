#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

class QFile;

namespace tarvelo {

// The few questions about files that Qt has no word for, in one place.

// Why a file could not be made, opened or written: the value the program
// decides on. Its words for people are FileErrorText's.
struct FileError {
    enum class Kind {
        None,
        DiskFull,     // no space left, or the user's quota is used up
        TooLarge,     // past the largest file this process may write
        NotPermitted, // the system's permissions forbid it
        ReadOnlyDisk,
        Link,       // a symbolic link at the name, which is never followed
        NotRegular, // a folder, a pipe or a device at the name
        NotOwn,     // a file another user made, or one with a second name
        NameTaken,  // something is at a name where a new file was to be made
        Missing,    // nothing at the name, where a file was to be read
        Other,
    };
    Kind kind = Kind::None;
    QString systemText; // what the system said, for Other

    explicit operator bool() const { return kind != Kind::None; }
};

// How many names the file at `path` has in its file system (hard links);
// 0 when it cannot be told.
int HardLinkCount(const QString &path);

// Whether the file at `path` belongs to the user the program runs as, so
// that a file another user put into a shared folder is never taken for the
// program's own. Always true on Windows, where the folders the program
// writes to are the user's own.
bool OwnedByThisUser(const QString &path);

// Opens the file named by `file` in `mode` only if it is one the program
// may have made: the name itself a regular file (a symbolic link there is
// not followed, as O_NOFOLLOW does, and a pipe or a device is not opened),
// with no second name, belonging to this user. With QIODevice::WriteOnly or
// ReadWrite a missing file is made. On failure `file` stays closed.
FileError OpenOwnFile(QFile &file, QIODevice::OpenMode mode);

// Writes all of `bytes` where the open, unbuffered `file` stands (at its
// end when it was opened to append), as far as the system takes them:
// `written` says how many it took, the result why not all (a full disk
// takes part of them and says why only at the next write).
FileError WriteBytes(QFileDevice &file, QByteArrayView bytes, qint64 *written);

// Gives the entry `from` (a link itself, not what it points to) the name
// `to`, only where nothing is at `to`.
FileError RenameWithoutReplacing(const QString &from, const QString &to);

// Waits until what was written to the open file is on the disk, so that a
// power cut cannot undo it. False when the system says it could not.
bool SyncToDisk(QFileDevice &file);

// The reason in the operator's words: "磁盘已满".
QString FileErrorText(const FileError &error);

} // namespace tarvelo
