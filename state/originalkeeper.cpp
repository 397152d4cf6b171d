#include "state/originalkeeper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarvelo {

namespace {

QString Key(const QString &path) {
    return QFileInfo(path).absoluteFilePath();
}

// A name already taken (a later start, in the same second) gets a number;
// an existing copy is never written over.
QString CopyInto(const QString &folder, const QString &path, const QString &stamp) {
    const QString base = QFileInfo(path).fileName() + QStringLiteral(".original-") + stamp;
    const QDir dir(folder);
    for (int n = 1; n < 100; ++n) {
        const QString name = n == 1 ? base : base + u'-' + QString::number(n);
        const QString copy = dir.filePath(name);
        if (QFileInfo::exists(copy))
            continue;
        return QFile::copy(path, copy) ? copy : QString();
    }
    return QString();
}

} // namespace

void OriginalKeeper::markNotReadWhole(const QString &path) {
    m_pending.insert(Key(path));
}

std::optional<QString> OriginalKeeper::keepBeforeSave(const QString &path, const QDateTime &now) {
    const QString key = Key(path);
    if (!m_pending.contains(key))
        return QString();
    // Gone since it was read: there is nothing left to lose.
    if (!QFileInfo(path).isFile()) {
        m_pending.remove(key);
        return QString();
    }
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copy = CopyInto(QFileInfo(path).absolutePath(), path, stamp);
    if (copy.isEmpty() && !m_elsewhere.isEmpty() && QDir().mkpath(m_elsewhere))
        copy = CopyInto(m_elsewhere, path, stamp);
    if (copy.isEmpty())
        return std::nullopt;
    m_pending.remove(key);
    return copy;
}

} // namespace tarvelo
