#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

namespace tarvelo {

// A state file that was not read as it stands (a line too long, a line end
// not split on, a word that is no mark, bytes that are no text) would lose
// what was not read at the first save over it. Its original is kept once,
// before that save, as "<name>.original-<yyyyMMdd-HHmmss>": beside it, or
// in `elsewhere` (the user's data folder) where its folder takes no file.
class OriginalKeeper {
public:
    explicit OriginalKeeper(QString elsewhere = QString())
        : m_elsewhere(std::move(elsewhere)) {}

    // The file at `path` was not read as it stands.
    void markNotReadWhole(const QString &path);

    // Before a save over `path`: the path of the copy kept now; an empty
    // text when none was needed (any more); nothing when one was needed and
    // could not be made, and the save must not go ahead.
    std::optional<QString> keepBeforeSave(const QString &path, const QDateTime &now);

private:
    QString m_elsewhere;
    QSet<QString> m_pending;
};

} // namespace tarvelo
