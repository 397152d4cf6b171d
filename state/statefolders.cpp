#include "state/statefolders.h"

#include "state/statefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

namespace tarvelo {

namespace {

// A real trial instead of permission bits: it also answers for read-only
// mounts, access lists and Windows' protected folders. The trial file is
// removed again at once.
bool TakesNewFiles(const QString &folder) {
    QTemporaryFile trial(QDir(folder).filePath(QStringLiteral(".tarvelo-XXXXXX")));
    return trial.open();
}

// Opening for appending changes nothing in the file.
bool MayBeWrittenInPlace(const QString &path) {
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool CanSaveIn(const QString &folder) {
    if (TakesNewFiles(folder))
        return true;
    const QDir dir(folder);
    for (const QString &name : {AddressFileName, RowsFileName, FlagsFileName}) {
        if (!MayBeWrittenInPlace(dir.filePath(name)))
            return false;
    }
    return true;
}

bool IsInstalledCopy(const QString &programFolder, const QStringList &installedFolders) {
    const QString program = QFileInfo(programFolder).canonicalFilePath();
    return !program.isEmpty() &&
           std::any_of(installedFolders.begin(), installedFolders.end(), [&](const QString &f) {
               return QFileInfo(f).canonicalFilePath() == program;
           });
}

} // namespace

StateFolders ChooseStateFolders(const QString &programFolder, const QString &dataFolder,
                                const QStringList &installedFolders) {
    if (dataFolder.isEmpty() ||
        (!IsInstalledCopy(programFolder, installedFolders) && CanSaveIn(programFolder)))
        return {programFolder, QString()};
    // A folder that cannot be made shows at exit, where the saves fail and
    // the operator is told which files were not saved.
    QDir().mkpath(dataFolder);
    return {dataFolder, programFolder};
}

QString UserDataFolder() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Qt would take it as it stands; without it Qt takes ~/.local/share.
    const QString xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdgDataHome.isEmpty() && QDir::isRelativePath(xdgDataHome))
        qunsetenv("XDG_DATA_HOME");
#endif
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString StateFileToRead(const StateFolders &folders, const QString &name) {
    const QString saved = QDir(folders.saveFolder).filePath(name);
    if (folders.startingFolder.isEmpty() || QFileInfo::exists(saved))
        return saved;
    return QDir(folders.startingFolder).filePath(name);
}

} // namespace tarvelo
