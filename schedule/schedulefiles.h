#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvelo {

// The three state files beside the executable.
inline const QString AddressFileName = QStringLiteral("123.ini");
inline const QString RowsFileName = QStringLiteral("321.ini");
inline const QString FlagsFileName = QStringLiteral("322.ini");

// GBK (code page 936) to and from text: the one place of the conversion.
QByteArray EncodeGbk(const QString &text);
QString DecodeGbk(const QByteArray &bytes);

// The first lines of a file, at most maxLines: a line ends at CR or at CR LF
// (a lone LF stays in the line), and a last line without an end counts.
// Reading stops before a line longer than 64 KiB. Nothing when the file
// cannot be opened as a regular file.
std::optional<QStringList> ReadGbkLines(const QString &path, qsizetype maxLines);

// "True"/"False" in any letter case, or a decimal number (0 false, other
// true), with or without spaces or tabs around it. Nothing for anything else.
std::optional<bool> ParseFlag(const QString &line);

// The loaders return what they could read before their first failure:
// the first line of the address file (nothing if missing or empty), the
// first `count` row lines, or the flags up to the first bad line.
std::optional<QString> LoadAddressFile(const QString &path);
QStringList LoadRowsFile(const QString &path, int count);
QList<bool> LoadFlagsFile(const QString &path, int count);

// Each line in GBK with CR LF after it, written to a temporary file and put
// in place only when complete. False when the file could not be written;
// the old file is then untouched.
bool SaveAddressFile(const QString &path, const QString &address);
bool SaveRowsFile(const QString &path, const QStringList &rows);
bool SaveFlagsFile(const QString &path, const QList<bool> &flags);

} // namespace tarvelo
