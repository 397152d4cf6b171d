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

// The files' encoding, GBK (code page 936), by the name Qt knows it by. Every
// function below takes the name so that a test can hand in one that does not
// exist, as on a Qt built without the codec.
inline constexpr char GbkCodec[] = "GBK";

// The longest line the program writes is a row with both time boxes full:
// 2 * 32,767 characters (QLineEdit's longest text) of at most two bytes
// each, and 33 bytes around them. A longer line is not one it wrote.
inline constexpr qsizetype MaxLineBytes = 256 * 1024;

// GBK to and from text: the one place of the conversion. A byte that starts
// no GBK character decodes to U+DC80 + (byte - 0x80) and encodes back to
// that byte, so any line read is written back byte for byte. Nothing when
// the codec is missing, or, for encoding, when the text holds a character
// GBK has no bytes for.
std::optional<QByteArray> EncodeGbk(const QString &text, const char *codec = GbkCodec);
std::optional<QString> DecodeGbk(const QByteArray &bytes, const char *codec = GbkCodec);

// The program's own texts, decoded without the codec: ASCII and the few
// Chinese characters the program itself writes (OwnGbkCharacters). Nothing
// for any other bytes, which DecodeGbk takes. The files are read this way
// first where GBK is converted through ICU.
std::optional<QString> DecodeOwnGbkText(QByteArrayView bytes);
QString OwnGbkCharacters();

// A text that goes into one line of a file: the text up to its first CR or
// LF, since a line end inside it would make the lines after it shift.
QString TextBeforeLineEnd(const QString &text);

// One line of a file as read: its text, or nothing for a line longer than
// MaxLineBytes, which is passed over.
using FileLine = std::optional<QString>;

// The first lines of a file, at most maxLines: a line ends at CR or at CR LF
// (a lone LF stays in the line), and a last line without an end counts. A
// line too long to hold is read on to its end, up to 16 MiB, and the lines
// after it are read as usual; a longer one ends the reading. Nothing when
// the file cannot be opened as a regular file or the codec is missing.
std::optional<QList<FileLine>> ReadGbkLines(const QString &path, qsizetype maxLines,
                                            const char *codec = GbkCodec);

// "True"/"False" in any letter case, or a decimal number (0 false, other
// true), with or without spaces or tabs around it. Nothing for anything else.
std::optional<bool> ParseFlag(const QString &line);

// The loaders return what they could read before their first failure:
// the first line of the address file (nothing if missing, empty or too
// long), the first `count` row lines (nothing for a line too long, whose row
// keeps its text), or the flags up to the first bad or too long line.
std::optional<QString> LoadAddressFile(const QString &path, const char *codec = GbkCodec);
QList<FileLine> LoadRowsFile(const QString &path, int count, const char *codec = GbkCodec);
QList<bool> LoadFlagsFile(const QString &path, int count, const char *codec = GbkCodec);

// Writes `content` as the whole file at `path`, only over a regular file (a
// link to one is followed) or where nothing is. The new content goes into a
// temporary file beside the old one and replaces it only when complete;
// where the folder takes no new file, an existing file is written in place
// instead, with every write checked. False when it could not be written;
// the old file is then untouched, except after a failed write in place.
bool WriteStateFile(const QString &path, const QByteArray &content);

// Each line in GBK with CR LF after it, through WriteStateFile. False, and
// the file untouched, when a line cannot be encoded or the file written.
bool SaveAddressFile(const QString &path, const QString &address, const char *codec = GbkCodec);
bool SaveRowsFile(const QString &path, const QStringList &rows, const char *codec = GbkCodec);
bool SaveFlagsFile(const QString &path, const QList<bool> &flags, const char *codec = GbkCodec);

} // namespace tarvelo
