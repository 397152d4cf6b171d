#pragma once

// Files as the tests lay them down, and text in the code page the program's
// state files are written in.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringEncoder>

namespace tarvelo::testing {

// The text in GBK, as the state files hold it.
inline QByteArray gbk(const QString &text) {
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

// Marks a file that could not be read in a comparison's output, so that it
// differs from any content, the empty file included.
inline const QByteArray UnreadableFile("<unreadable>");

// The whole of the file at `path`, or UnreadableFile.
inline QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : UnreadableFile;
}

// Writes the whole of `bytes` to `path`; false when any of it fails.
[[nodiscard]] inline bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

[[nodiscard]] inline bool writeFile(const QDir &dir, const QString &name, const QByteArray &bytes) {
    return writeFile(dir.filePath(name), bytes);
}

} // namespace tarvelo::testing
