#include "state/statestore.h"

#include "state/statefiles.h"

#include <QDir>

namespace tarvelo {

StateStore::StateStore(StateFolders folders, QString userDataFolder, const char *codec,
                       Content content, std::function<QDateTime()> now, QObject *parent)
    : QObject(parent)
    , m_folders(std::move(folders))
    , m_codec(codec)
    , m_content(std::move(content))
    , m_now(std::move(now))
    , m_originals(std::move(userDataFolder))
    , m_autosave(autosaveFiles(), this) {}

QList<StateAutosave::File> StateStore::autosaveFiles() {
    const Content &c = m_content;
    return {
        {AddressFileName, [c] { return QStringList{c.address()}; },
         [this] { return save(AddressFileName); }},
        {RowsFileName, c.rows, [this] { return save(RowsFileName); }},
        {FlagsFileName,
         [c] {
             QStringList marks;
             for (const bool ticked : c.ticks())
                 marks << (ticked ? QStringLiteral("1") : QStringLiteral("0"));
             return marks;
         },
         [this] { return save(FlagsFileName); }},
    };
}

StateStore::Loaded StateStore::load(int rowCount, qsizetype addressLength) {
    // A save cut short at the last run is tidied before anything is read.
    if (!m_folders.saveFolder.isEmpty())
        TidyStateFolder(m_folders.saveFolder);
    Loaded loaded;
    bool whole = true;
    const QString addressPath = loadPath(AddressFileName);
    loaded.address = LoadAddressFile(addressPath, m_codec, &whole);
    if (loaded.address && loaded.address->size() > addressLength) {
        loaded.address->truncate(addressLength);
        whole = false;
    }
    if (!whole)
        m_originals.markNotReadWhole(addressPath);
    const QString flagsPath = loadPath(FlagsFileName);
    loaded.ticks = LoadFlagsFile(flagsPath, rowCount, m_codec, &whole);
    if (!whole)
        m_originals.markNotReadWhole(flagsPath);
    const QString rowsPath = loadPath(RowsFileName);
    loaded.rows = LoadRowsFile(rowsPath, rowCount, m_codec, &whole);
    if (!whole)
        m_originals.markNotReadWhole(rowsPath);
    return loaded;
}

QStringList StateStore::saveAll() {
    m_autosave.stop();
    QStringList failed;
    for (const QString &name : {AddressFileName, RowsFileName, FlagsFileName}) {
        if (!save(name))
            failed << name;
    }
    return failed;
}

// One file from what the program holds, at the end and soon after a change.
bool StateStore::save(const QString &name) {
    const QString path = savePath(name);
    if (!keepOriginalBeforeSave(path))
        return false;
    if (name == AddressFileName)
        return SaveAddressFile(path, m_content.address(), m_codec);
    if (name == RowsFileName)
        return SaveRowsFile(path, m_content.rows(), m_codec);
    return SaveFlagsFile(path, m_content.ticks(), m_codec);
}

// A file not read as it stands would lose what was not read: its original
// is kept before the first save over it. A file whose original cannot be
// kept is not saved over.
bool StateStore::keepOriginalBeforeSave(const QString &path) {
    const std::optional<QString> kept = m_originals.keepBeforeSave(path, m_now());
    if (!kept)
        return false;
    if (!kept->isEmpty())
        emit originalKept(*kept);
    return true;
}

QString StateStore::savePath(const QString &name) const {
    return QDir(m_folders.saveFolder).filePath(name);
}

QString StateStore::loadPath(const QString &name) const {
    return StateFileToRead(m_folders, name);
}

} // namespace tarvelo
