#pragma once

#include "state/gbk.h"
#include "state/linereader.h"
#include "state/statefilewriter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvelo {

// The three state files: the device's network address (the text of 设备IP),
// the schedule's row texts and the schedule's check marks, one line each.
inline const QString AddressFileName = QStringLiteral("123.ini");
inline const QString RowsFileName = QStringLiteral("321.ini");
inline const QString FlagsFileName = QStringLiteral("322.ini");

// A text that goes into one line of a file: the text up to its first CR or
// LF, since a line end inside it would make the lines after it shift.
QString TextBeforeLineEnd(const QString &text);

// At start-up, before the files in `folder` are read: what a save cut short
// left behind (of the run record too) is tidied, the old content of an in-place save put back
// (RestoreInterruptedSave) and the temporary files removed.
void TidyStateFolder(const QString &folder);

// "True"/"False" in any letter case, or a decimal number (0 false, other
// true), with or without spaces or tabs around it. Nothing for anything else.
std::optional<bool> ParseFlag(const QString &line);

// The loaders return what they could read before their first failure:
// the first line of the address file (nothing if missing, empty or too
// long), the first `count` row lines (nothing for a line too long, whose row
// keeps its text), or the flags up to the first bad or too long line.
// With `whole`, whether the file was read as it stands (ReadGbkLines), and
// for the flags also without a line that is no mark; a file that could not
// be read at all counts as whole, since nothing of it was taken.
std::optional<QString> LoadAddressFile(const QString &path, const char *codec = GbkCodec,
                                       bool *whole = nullptr);
QList<FileLine> LoadRowsFile(const QString &path, int count, const char *codec = GbkCodec,
                             bool *whole = nullptr);
QList<bool> LoadFlagsFile(const QString &path, int count, const char *codec = GbkCodec,
                          bool *whole = nullptr);

// Each line in GBK with CR LF after it, through WriteStateFile. False, and
// the file untouched, when a line cannot be encoded or the file written.
bool SaveAddressFile(const QString &path, const QString &address, const char *codec = GbkCodec);
bool SaveRowsFile(const QString &path, const QStringList &rows, const char *codec = GbkCodec);
bool SaveFlagsFile(const QString &path, const QList<bool> &flags, const char *codec = GbkCodec);

} // namespace tarvelo
