#pragma once

#include "state/linereader.h"
#include "state/originalkeeper.h"
#include "state/stateautosave.h"
#include "state/statefolders.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarvelo {

// The three state files as the program keeps them: read once at start-up,
// written a moment after what they hold changes and again at the end, and
// the original of a file not read as it stands kept before the first save
// over it. What the files hold lives in the program (the address box, the
// schedule); the store reads it through `Content` when it writes, and
// hands what it read back as values.
class StateStore : public QObject {
    Q_OBJECT
public:
    // What each file would hold now.
    struct Content {
        std::function<QString()> address;
        std::function<QStringList()> rows;
        std::function<QList<bool>()> ticks;
    };
    // What start-up read. What is missing keeps what the program starts
    // with: no address, fewer marks or rows than there are rows, a row
    // whose line was too long (nothing in its place).
    struct Loaded {
        std::optional<QString> address;
        QList<bool> ticks;
        QList<FileLine> rows;
    };

    // `userDataFolder` keeps a file's original where its own folder takes
    // none; `now` names the original by the time the clock shows.
    StateStore(StateFolders folders, QString userDataFolder, const char *codec, Content content,
               std::function<QDateTime()> now, QObject *parent = nullptr);

    // Tidies what a save cut short left behind, then reads the three files:
    // the first `rowCount` marks and rows, and an address of at most
    // `addressLength` characters (a longer one is cut and counts as not
    // read as it stands).
    Loaded load(int rowCount, qsizetype addressLength);
    // What was read is in place: it counts as saved.
    void takeAsSaved() { m_autosave.takeAsSaved(); }
    // Something the files hold may have changed: the changed ones are
    // written soon.
    void changed() { m_autosave.changed(); }
    // The end: nothing more is written by itself, and all three files are
    // written now. The names of those that could not be.
    QStringList saveAll();

    // The pause before a write: "stateAutosave".
    QTimer *autosaveTimer() { return m_autosave.timer(); }

signals:
    // The original of a file not read as it stands was kept at `path`.
    void originalKept(const QString &path);

private:
    bool save(const QString &name);
    bool keepOriginalBeforeSave(const QString &path);
    QString savePath(const QString &name) const;
    QString loadPath(const QString &name) const;
    QList<StateAutosave::File> autosaveFiles();

    StateFolders m_folders;
    const char *m_codec;
    Content m_content;
    std::function<QDateTime()> m_now;
    OriginalKeeper m_originals;
    StateAutosave m_autosave;
};

} // namespace tarvelo
