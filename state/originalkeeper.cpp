#include "state/originalkeeper.h"

#include "state/statefilewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarvelo {

namespace {

QString Key(const QString &path) {
    return QFileInfo(path).absoluteFilePath();
}

// A name already taken (a later start in the same second, or anything put
// there) gets a number: an existing file is never written over, nor a link
// followed.
QString CopyInto(const QString &folder, const QByteArray &content, const QString &base) {
    const QDir dir(folder);
    for (int n = 1; n < 100; ++n) {
        const QString copy = dir.filePath(n == 1 ? base : base + u'-' + QString::number(n));
        const FileError error = WriteNewFile(copy, content);
        if (!error)
            return copy;
        if (error.kind != FileError::Kind::NameTaken)
            return QString();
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    const QString base = QFileInfo(path).fileName() + QStringLiteral(".original-") +
                         now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copy = CopyInto(QFileInfo(path).absolutePath(), content, base);
    if (copy.isEmpty() && !m_elsewhere.isEmpty() && QDir().mkpath(m_elsewhere))
        copy = CopyInto(m_elsewhere, content, base);
    if (copy.isEmpty())
        return std::nullopt;
    m_pending.remove(key);
    return copy;
}

} // namespace tarvelo
