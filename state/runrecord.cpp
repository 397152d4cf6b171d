/*
 * Turns a RunRecord into lines of a key and its values, and back, and moves that text to and from
 * disk. Each enum has one table of words that serves both directions, and the times and moments
 * have paired helpers, so what is written can be parsed again. Reading is lenient except for the
 * "ended" line: without a known ending there is no record, while a bad link falls back to None and
 * a bad row is dropped. Both file functions first go through OpenOwnFile, and writing ends in
 * WriteStateFile.
 */
#include "state/runrecord.h"

#include "state/filesystem.h"
#include "state/statefilewriter.h"

#include <QFile>
#include <QTime>

namespace tarvelo {

namespace {

// On reading, its key is "#", which matches no known key, so the line is passed over.
const QByteArray Heading = "# Tarvelo: how the last run ended, for the next start";
const QString TimeFormat = QStringLiteral("HH:mm:ss");
// The clock face's date and time, no zone.
const QString MomentFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
// In bytes. A larger file is refused whole, not cut, since a cut could lose rows unnoticed.
constexpr qint64 LargestRecord = 64 * 1024;

const QList<std::pair<RunRecord::Ending, QByteArray>> &EndingWords() {
    static const QList<std::pair<RunRecord::Ending, QByteArray>> words{
        {RunRecord::Ending::Running, "running"},
        {RunRecord::Ending::Operator, "operator"},
        {RunRecord::Ending::System, "system"}};
    return words;
}

const QList<std::pair<RunRecord::Transport, QByteArray>> &TransportWords() {
    static const QList<std::pair<RunRecord::Transport, QByteArray>> words{
        {RunRecord::Transport::None, "none"},
        {RunRecord::Transport::Serial, "serial"},
        {RunRecord::Transport::Network, "network"}};
    return words;
}

// A value missing from the table gives an empty word, which the parser would not know: a new
// enumerator needs its entry in the table too.
template<class T> QByteArray WordFor(const QList<std::pair<T, QByteArray>> &words, T value) {
    for (const auto &[known, word] : words) {
        if (known == value)
            return word;
    }
    return {};
}

template<class T>
std::optional<T> ValueFor(const QList<std::pair<T, QByteArray>> &words, const QByteArray &word) {
    for (const auto &[known, spelled] : words) {
        if (spelled == word)
            return known;
    }
    return std::nullopt;
}

// Any negative second is written as "-"; 66600 becomes "18:30:00".
QByteArray TimeText(int second) {
    if (second < 0)
        return "-";
    return QTime::fromMSecsSinceStartOfDay(second * 1000).toString(TimeFormat).toLatin1();
}

// Two kinds of "no time" are kept apart: "-" gives -1, a row without that time, while unreadable
// text gives nothing, which makes RowValue reject the row. "06:00:00" gives 21600.
std::optional<int> TimeValue(const QByteArray &text) {
    if (text == "-")
        return -1;
    const QTime time = QTime::fromString(QString::fromLatin1(text), TimeFormat);
    return time.isValid() ? std::optional(time.msecsSinceStartOfDay() / 1000) : std::nullopt;
}

QByteArray MomentText(const QDateTime &moment) {
    return moment.toString(MomentFormat).toLatin1();
}

QDateTime MomentValue(const QByteArray &text) {
    QDateTime moment = QDateTime::fromString(QString::fromLatin1(text), MomentFormat);
    // Changes only the zone the digits are read in, not the digits: 18:30 stays 18:30. Moments to
    // be compared with these have to carry the clock face as UTC as well.
    moment.setTimeSpec(Qt::UTC);
    return moment;
}

// "row 05 18:30:00 06:00:00 2024-02-03T18:30:00"
std::optional<RunRecord::Row> RowValue(const QList<QByteArray> &words) {
    if (words.size() != 5)
        return std::nullopt;
    bool isNumber = false;
    // Base 10, so the padded "05" reads as 5 and not as octal.
    const int row = words[1].toInt(&isNumber);
    const std::optional<int> on = TimeValue(words[2]);
    const std::optional<int> off = TimeValue(words[3]);
    const QDateTime done = MomentValue(words[4]);
    if (!isNumber || row < 0 || !on || !off || !done.isValid())
        return std::nullopt;
    return RunRecord::Row{row, *on, *off, done};
}

} // namespace

QByteArray RunRecordText(const RunRecord &record) {
    QByteArray text = Heading + '\n';
    text += "ended " + WordFor(EndingWords(), record.ending) + '\n';
    text += "saved " + MomentText(record.saved) + '\n';
    text += "link " + WordFor(TransportWords(), record.transport);
    if (record.transport != RunRecord::Transport::None)
        text += ' ' + record.peer.toUtf8();
    text += '\n';
    for (const RunRecord::Row &row : record.rows) {
        // Padding only widens: 5 becomes "05", while 100 keeps its three digits.
        text += "row " + QByteArray::number(row.row).rightJustified(2, '0') + ' ' +
                TimeText(row.onSecond) + ' ' + TimeText(row.offSecond) + ' ' +
                MomentText(row.doneThrough) + '\n';
    }
    return text;
}

std::optional<RunRecord> ParseRunRecord(const QByteArray &text) {
    RunRecord record;
    bool ended = false;
    for (const QByteArray &line : text.split('\n')) {
        // Without a space the index is -1 and left() gives an empty key, so a bare word or the
        // empty piece after the last line end matches nothing.
        const qsizetype space = line.indexOf(' ');
        const QByteArray key = line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (key == "ended") {
            const std::optional<RunRecord::Ending> ending = ValueFor(EndingWords(), value);
            // An unknown ending voids the whole record instead of passing for Running, the
            // default.
            if (!ending)
                return std::nullopt;
            record.ending = *ending;
            ended = true;
        } else if (key == "saved") {
            record.saved = MomentValue(value);
        } else if (key == "link") {
            // Only the first space separates, so a peer that holds spaces comes back whole. With
            // no space, left(-1) is empty and matches no transport, which is how "link none" ends
            // up as None.
            const qsizetype peerAt = value.indexOf(' ');
            const std::optional<RunRecord::Transport> transport =
                ValueFor(TransportWords(), value.left(peerAt));
            record.transport = transport.value_or(RunRecord::Transport::None);
            record.peer = peerAt < 0 ? QString() : QString::fromUtf8(value.mid(peerAt + 1));
            // A transport is of no use without the port or host it went to.
            if (record.peer.isEmpty())
                record.transport = RunRecord::Transport::None;
        } else if (key == "row") {
            if (const std::optional<RunRecord::Row> row = RowValue(line.split(' ')))
                record.rows.append(*row);
        }
    }
    if (!ended)
        return std::nullopt;
    return record;
}

std::optional<RunRecord> ReadRunRecord(const QString &path) {
    QFile file(path);
    if (OpenOwnFile(file, QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > LargestRecord)
        return std::nullopt;
    return ParseRunRecord(file.read(LargestRecord));
}

bool WriteRunRecord(const QString &path, const RunRecord &record) {
    // Only where nothing is, or over the program's own file: a link or a
    // file of another's at the name is neither followed nor written.
    QFile existing(path);
    // Opened only to learn what stands at the name. Missing is the one error that still allows the
    // write.
    const FileError own = OpenOwnFile(existing, QIODevice::ReadOnly);
    // Closed before the write, so that this handle is not still open while the file is being
    // replaced.
    existing.close();
    if (own && own.kind != FileError::Kind::Missing)
        return false;
    return WriteStateFile(path, RunRecordText(record));
}

} // namespace tarvelo
