#include "state/statefilewriter.h"

#include "state/filesystem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

namespace tarvelo {

namespace {

// The copy of the old content during an in-place save.
const QString CopySuffix = QStringLiteral(".before-save");

// QSaveFile names its temporary file after the file, a dot and six
// letters or digits ("321.ini.hJAfaF").
bool IsTemporaryFileOf(const QString &entry, const QString &name) {
    constexpr qsizetype RandomPart = 6;
    if (entry.size() != name.size() + 1 + RandomPart || !entry.startsWith(name) ||
        entry[name.size()] != u'.')
        return false;
    return std::all_of(entry.end() - RandomPart, entry.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
}

// $XDG_RUNTIME_DIR, the user's own folder that lasts the session (Linux
// makes it, closed to others); nothing where it is not set to a folder of
// this user's.
QString UsersRuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || QDir::isRelativePath(runtime))
        return QString();
    const QFileInfo info(runtime);
    return info.isDir() && !info.isSymLink() && OwnedByThisUser(runtime) ? runtime : QString();
}

// Unbuffered, so that a short write (a full disk reports none as an error)
// shows in write()'s count.
bool WriteAll(QFileDevice &file, const QByteArray &content) {
    return file.write(content) == content.size();
}

// Over the old bytes from the start, then the tail cut: the file is never
// empty on the way unless the content is.
bool OverwriteFrom0(QFile &file, const QByteArray &content) {
    return file.seek(0) && WriteAll(file, content) && file.resize(content.size());
}

// Away from the file, the name holds the file's whole path in short, so
// that copies of files in different folders never meet.
QString AwayName(const QString &path) {
    const QFileInfo info(path);
    const QByteArray where =
        QCryptographicHash::hash(info.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(12);
    return info.fileName() + u'-' + QString::fromLatin1(where) + CopySuffix;
}

// Before the program kept its copies in places of the user's own, the last
// place was the temporary folder: a copy of its own left there by a save
// cut short is still put back.
QStringList CopiesToLookAt(const QString &path) {
    return InterruptedSaveCopies(path) << QDir(QDir::tempPath()).filePath(AwayName(path));
}

// A copy the program made: a regular file of its user, not a link, of one name.
bool IsOwnCopy(const QString &copy) {
    QFile file(copy);
    return !OpenOwnFile(file, QIODevice::ReadOnly);
}

// Keeps `old` in the first place of InterruptedSaveCopies that takes it: a
// name taken by anything else sends it to the next place. A copy of its
// own still there from a save cut short that could not be put back is the
// only good content left: it is not written over.
QString KeepOldContent(const QString &path, const QByteArray &old) {
    const QStringList leftovers = CopiesToLookAt(path);
    if (std::any_of(leftovers.begin(), leftovers.end(), IsOwnCopy))
        return QString();
    for (const QString &copy : InterruptedSaveCopies(path)) {
        QDir().mkpath(QFileInfo(copy).absolutePath());
        if (!WriteNewFile(copy, old))
            return copy;
    }
    return QString();
}

bool WriteInPlace(const QString &path, const QByteArray &content) {
    QFile file(path);
    // ReadWrite, unlike WriteOnly, does not cut the file when it opens it.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    const QByteArray old = file.readAll();
    if (old == content)
        return true;
    const QString copy = KeepOldContent(path, old);
    // Without a copy a cut-short save could leave neither content.
    if (copy.isEmpty())
        return false;
    // On the disk before the copy goes, or a power cut could leave neither.
    const bool written = OverwriteFrom0(file, content) && SyncToDisk(file);
    // Put back what was there; if even that fails, the copy stays for the
    // next start to put back.
    if (written || (OverwriteFrom0(file, old) && SyncToDisk(file)))
        QFile::remove(copy);
    return written;
}

} // namespace

bool WriteStateFile(const QString &path, const QByteArray &content) {
    const QFileInfo info(path);
    // A device, a pipe or a folder is neither replaced nor written to, and
    // a link leading nowhere is not followed to make a file.
    if ((info.exists() || info.isSymLink()) && !info.isFile())
        return false;
    const QString target = info.isSymLink() ? info.canonicalFilePath() : path;
    const bool exists = info.exists();
    // A new file in place of one with several names would part it from them.
    if (exists && HardLinkCount(target) > 1)
        return WriteInPlace(target, content);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // The folder takes no temporary file: the old file is written over,
        // as the program always did before it saved through one.
        return exists && WriteInPlace(target, content);
    }
    if (WriteAll(file, content))
        return file.commit();
    file.cancelWriting();
    return false;
}

FileError WriteNewFile(const QString &path, const QByteArray &content) {
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    // On the disk before it bears the name: a copy is relied on when the
    // file it keeps is written over, and a power cut could leave neither.
    if (!file.open())
        return {FileError::Kind::Other, file.errorString()};
    qint64 written = 0;
    if (const FileError error = WriteBytes(file, content, &written))
        return error;
    if (!SyncToDisk(file))
        return {FileError::Kind::Other, file.errorString()};
    if (const FileError error = RenameWithoutReplacing(file.fileName(), path))
        return error;
    file.setAutoRemove(false);
    return {};
}

QStringList InterruptedSaveCopies(const QString &path) {
    const QString awayName = AwayName(path);
    QStringList copies{QFileInfo(path).absoluteFilePath() + CopySuffix};
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty())
        copies << QDir(data).filePath(awayName);
    if (const QString runtime = UsersRuntimeFolder(); !runtime.isEmpty())
        copies << QDir(runtime).filePath(awayName);
    return copies;
}

bool RestoreInterruptedSave(const QString &path) {
    for (const QString &copy : CopiesToLookAt(path)) {
        QFile kept(copy);
        // Only the program's own copy: no link, nothing another user made.
        if (OpenOwnFile(kept, QIODevice::ReadOnly))
            continue;
        const QByteArray old = kept.readAll();
        kept.close();
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered) ||
            !OverwriteFrom0(file, old) || !SyncToDisk(file))
            return false;
        file.close();
        QFile::remove(copy);
        return true;
    }
    return true;
}

void RemoveStaleTemporaryFiles(const QString &folder, const QStringList &names) {
    const QDir dir(folder);
    // Listed once and matched by hand: a name filter, like a pattern, is a
    // regular expression compiled at each call, at every start.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries) {
        if (std::any_of(names.begin(), names.end(),
                        [&entry](const QString &name) { return IsTemporaryFileOf(entry, name); }))
            QFile::remove(dir.filePath(entry));
    }
}

} // namespace tarvelo
