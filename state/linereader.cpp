/*
 * Cuts a device's bytes into lines and decodes the first lines of a GBK file. ReadGbkLines calls
 * LineReader::next until End or maxLines; next draws on fill, which reads another block only once
 * the current one is used up. Lines that fit go through one decoder, whose findings join the
 * reader's in `whole`.
 */
#include "state/linereader.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace tarvelo {

namespace {

constexpr qint64 BlockBytes = 64 * 1024;

} // namespace

bool LineReader::fill() {
    if (m_pos < m_block.size())
        return true;
    m_block = m_device.read(BlockBytes);
    m_pos = 0;
    return !m_block.isEmpty();
}

LineRead LineReader::next(QByteArray &line) {
    line.clear();
    if (!fill())
        return LineRead::End;
    qsizetype length = 0; // of the line so far, held or not
    do {
        const char *begin = m_block.constData() + m_pos;
        const auto available = size_t(m_block.size() - m_pos);
        const auto *cr = static_cast<const char *>(std::memchr(begin, '\r', available));
        const qsizetype taken = cr ? cr - begin : qsizetype(available);
        length += taken;
        m_pos += taken;
        // `length` keeps growing after the line is dropped, so later pieces are not appended
        // either and memory stays bounded.
        if (length <= MaxLineBytes)
            line.append(begin, taken);
        else
            line.clear();
        if (cr) {
            ++m_pos;
            // The CR may be the last byte of its block, so the next block is fetched before
            // looking for the LF; at the end of the device there is no byte to look at.
            if (fill() && m_block[m_pos] == '\n')
                ++m_pos;
            break;
        }
        if (length > MaxSkipBytes) {
            m_abandoned = true;
            return LineRead::End;
        }
    } while (fill());
    return length <= MaxLineBytes ? LineRead::Line : LineRead::TooLong;
}

std::optional<QList<FileLine>> ReadGbkLines(const QString &path, qsizetype maxLines,
                                            const char *codec, bool *whole) {
    if (whole)
        *whole = true;
    // A directory, a device or a pipe where a file should be counts as
    // missing; so does a file that could only be read as no text at all.
    GbkLineDecoder decoder(codec);
    if (!QFileInfo(path).isFile() || !decoder.available())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    LineReader reader(file);
    QList<FileLine> lines;
    QByteArray bytes;
    bool asItStands = true;
    while (lines.size() < maxLines) {
        const LineRead read = reader.next(bytes);
        if (read == LineRead::End) {
            asItStands = asItStands && !reader.abandonedALine();
            break;
        }
        asItStands = asItStands && read == LineRead::Line && !bytes.contains('\n');
        // An overlong line still takes a place, as an empty entry, so the lines after it keep
        // their index.
        lines.append(read == LineRead::Line ? FileLine(decoder.decode(bytes)) : FileLine());
    }
    if (whole)
        *whole = asItStands && !decoder.metNonText();
    return lines;
}

} // namespace tarvelo
