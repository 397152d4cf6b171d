#pragma once

#include <QString>
#include <QStringList>

namespace tarvelo {

// Where the three state files are saved at exit and read at start-up.
struct StateFolders {
    QString saveFolder;     // saved here; each file is read from here first
    QString startingFolder; // a file missing from saveFolder is read from here; empty: nowhere
};

// An installed copy, whose folder is one of `installedFolders` (the folder
// the build installs its executables into, /usr/bin for the package), keeps
// its files in the user's data folder, whoever runs it: root may write into
// /usr/bin, but files there belong to no package and every user would start
// from root's. Any other copy (a build tree, a portable copy) keeps them
// beside the executable whenever a save there can succeed: the folder takes
// new files, or all three files exist and may be written in place.
// Otherwise, as for a copy in a read-only folder, they are saved in the
// user's data folder, which is made here, and files shipped beside the
// executable are read as the starting content. Without a data folder the
// program's folder stays the choice.
StateFolders ChooseStateFolders(const QString &programFolder, const QString &dataFolder,
                                const QStringList &installedFolders = {});

// The user's data folder for the state files. A relative XDG_DATA_HOME is
// ignored, as the XDG rule asks, rather than taken from the working folder.
QString UserDataFolder();

// The path a state file is read from at start-up.
QString StateFileToRead(const StateFolders &folders, const QString &name);

} // namespace tarvelo
