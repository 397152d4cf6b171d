#pragma once

#include <QString>

namespace tarvelo {

// Where the three state files are saved at exit and read at start-up.
struct StateFolders {
    QString saveFolder;     // saved here; each file is read from here first
    QString startingFolder; // a file missing from saveFolder is read from here; empty: nowhere
};

// The files stay beside the executable whenever a save there can succeed:
// the folder takes new files, or all three files exist and may be written in
// place. Otherwise, as for a program installed under /usr/bin or Program
// Files, they are saved in the user's data folder, which is made here, and
// files shipped beside the executable are read as the starting content.
// Without a data folder the program's folder stays the choice.
StateFolders ChooseStateFolders(const QString &programFolder, const QString &dataFolder);

// The path a state file is read from at start-up.
QString StateFileToRead(const StateFolders &folders, const QString &name);

} // namespace tarvelo
