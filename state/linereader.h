#pragma once

#include "state/gbk.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QIODevice;

namespace tarvelo {

// The longest line the program writes is a row with both time boxes full:
// 2 * 32,767 characters (QLineEdit's longest text) of at most two bytes
// each, and 33 bytes around them. A longer line is not one it wrote.
inline constexpr qsizetype MaxLineBytes = 256 * 1024;

// An overlong line is read on to its end, so that the lines after it still
// count, but only this far: a file of gigabytes without a line end is not
// read to its end at start-up.
inline constexpr qsizetype MaxSkipBytes = 16 * 1024 * 1024;

// A line of a file as bytes, without its line end.
enum class LineRead { Line, TooLong, End };

// Reads a device line by line, a block at a time: CR or CR LF ends a line
// (a lone LF stays in the line), and a last line without an end counts.
class LineReader {
public:
    explicit LineReader(QIODevice &device)
        : m_device(device) {}

    // The next line's bytes in `line`, unless it is longer than MaxLineBytes
    // (then read on to its end and TooLong); End at the end of the device,
    // or inside a line longer than MaxSkipBytes.
    LineRead next(QByteArray &line);
    // Whether End came inside a line longer than MaxSkipBytes.
    bool abandonedALine() const { return m_abandoned; }

private:
    bool fill(); // false at the end of the device

    QIODevice &m_device;
    QByteArray m_block;
    qsizetype m_pos = 0;
    bool m_abandoned = false;
};

// One line of a file as read: its text, or nothing for a line longer than
// MaxLineBytes, which is passed over.
using FileLine = std::optional<QString>;

// The first lines of a GBK file, at most maxLines, as LineReader cuts them.
// Nothing when the file cannot be opened as a regular file or the codec is
// missing. With `whole`, whether these lines were read as they stand: false
// when one was too long to hold (or ended the reading), held a lone LF (a
// line end not split on) or held bytes that are no text.
std::optional<QList<FileLine>> ReadGbkLines(const QString &path, qsizetype maxLines,
                                            const char *codec = GbkCodec, bool *whole = nullptr);

} // namespace tarvelo
