#include "state/statefilewriter.h"

#include "state/filesystem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace tarvelo {

namespace {

// The copy of the old content during an in-place save.
const QString CopySuffix = QStringLiteral(".before-save");

// Unbuffered, so that a short write (a full disk reports none as an error)
// shows in write()'s count.
bool WriteAll(QFileDevice &file, const QByteArray &content) {
    return file.write(content) == content.size();
}

bool WriteWhole(const QString &path, const QByteArray &content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (WriteAll(file, content))
        return file.commit();
    file.cancelWriting();
    return false;
}

// Over the old bytes from the start, then the tail cut: the file is never
// empty on the way unless the content is.
bool OverwriteFrom0(QFile &file, const QByteArray &content) {
    return file.seek(0) && WriteAll(file, content) && file.resize(content.size());
}

// Keeps `old` in the first place of InterruptedSaveCopies that takes it.
// A copy still there from a save cut short that could not be put back is
// the only good content left: it is not written over.
QString KeepOldContent(const QString &path, const QByteArray &old) {
    const QStringList copies = InterruptedSaveCopies(path);
    if (std::any_of(copies.begin(), copies.end(),
                    [](const QString &copy) { return QFileInfo(copy).isFile(); }))
        return QString();
    for (const QString &copy : copies) {
        QDir().mkpath(QFileInfo(copy).absolutePath());
        if (WriteWhole(copy, old))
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

QStringList InterruptedSaveCopies(const QString &path) {
    const QFileInfo info(path);
    // Away from the file, the name holds the file's whole path in short, so
    // that copies of files in different folders never meet.
    const QByteArray where =
        QCryptographicHash::hash(info.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(12);
    const QString awayName = info.fileName() + u'-' + QString::fromLatin1(where) + CopySuffix;
    QStringList copies{info.absoluteFilePath() + CopySuffix};
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty())
        copies << QDir(data).filePath(awayName);
    copies << QDir(QDir::tempPath()).filePath(awayName);
    return copies;
}

bool RestoreInterruptedSave(const QString &path) {
    for (const QString &copy : InterruptedSaveCopies(path)) {
        QFile kept(copy);
        const QFileInfo info(copy);
        // Only the program's own copy: no link, nothing another user made.
        if (!info.isFile() || info.isSymLink() || !OwnedByThisUser(copy) ||
            !kept.open(QIODevice::ReadOnly))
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
    for (const QString &name : names) {
        // QSaveFile names its temporary file after the file and six letters
        // or digits.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(name) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
        const QStringList found =
            dir.entryList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
        for (const QString &entry : found) {
            if (pattern.match(entry).hasMatch())
                QFile::remove(dir.filePath(entry));
        }
    }
}

} // namespace tarvelo
