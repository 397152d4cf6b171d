// Any bytes as one of the three state files: the loaders read the lines an
// independent reading finds, a line too long is passed over and the ones
// after it still read, saving what was loaded writes every line taken back
// byte for byte, and nothing fails on the way.
//
// An input whose first byte is below 8 begins with a long run of 'x' instead
// of that byte, so that lines near the line limit are tried often.

#include "fuzzsupport.h"
#include "schedule/schedulemodel.h"
#include "state/statefiles.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

using namespace tarvelo;

namespace {

constexpr int StretchMarks = 8;

// The files live on a RAM disk where there is one: each input is written
// once, and the round trips write more.
QTemporaryDir &WorkDir() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/tarvelo-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/tarvelo-fuzz-XXXXXX"));
    return dir;
}

QString PathOf(const QString &name) {
    return WorkDir().filePath(name);
}

void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

QByteArray FileBytes(const uint8_t *data, size_t size) {
    if (size == 0 || data[0] >= StretchMarks)
        return fuzz::Bytes(data, size);
    return QByteArray(MaxLineBytes - 3 + data[0], 'x') + fuzz::Bytes(data + 1, size - 1);
}

QByteArray ReadBytes(const QString &path) {
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The lines as the files define them, as bytes: ended by CR or CR LF, a lone
// LF kept, a last line without an end counted; nothing for a line over the
// limit (inputs never reach the length that ends the reading).
QList<std::optional<QByteArray>> ExpectedLines(const QByteArray &bytes, qsizetype maxLines) {
    QList<std::optional<QByteArray>> lines;
    qsizetype start = 0;
    while (lines.size() < maxLines && start < bytes.size()) {
        const qsizetype cr = bytes.indexOf('\r', start);
        const qsizetype end = cr < 0 ? bytes.size() : cr;
        if (end - start > MaxLineBytes)
            lines.append(std::nullopt);
        else
            lines.append(bytes.mid(start, end - start));
        if (cr < 0)
            break;
        start = cr + 1 < bytes.size() && bytes[cr + 1] == '\n' ? cr + 2 : cr + 1;
    }
    return lines;
}

QList<FileLine> Decoded(const QList<std::optional<QByteArray>> &lines) {
    QList<FileLine> texts;
    for (const std::optional<QByteArray> &line : lines)
        texts.append(line ? DecodeGbk(*line) : std::nullopt);
    return texts;
}

QList<bool> ExpectedFlags(const QList<FileLine> &lines) {
    QList<bool> flags;
    for (const FileLine &line : lines) {
        const std::optional<bool> flag = line ? ParseFlag(*line) : std::nullopt;
        if (!flag)
            break;
        flags.append(*flag);
    }
    return flags;
}

// The window leaves a row whose line was too long as it was: at start-up
// its initial text.
void CheckRows(const QString &path, const QList<std::optional<QByteArray>> &lines) {
    const QList<FileLine> rows = LoadRowsFile(path, ScheduleRowCount);
    FUZZ_CHECK(rows == Decoded(lines));
    QStringList shown;
    QByteArray written;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        shown << rows[row].value_or(InitialRowText(int(row)));
        written += (lines[row] ? *lines[row] : *EncodeGbk(shown.last())) + "\r\n";
    }
    const QString copy = PathOf(RowsFileName);
    FUZZ_CHECK(SaveRowsFile(copy, shown));
    FUZZ_CHECK(ReadBytes(copy) == written);
}

void CheckFlags(const QString &path, const QList<std::optional<QByteArray>> &lines) {
    const QList<bool> flags = LoadFlagsFile(path, ScheduleRowCount);
    FUZZ_CHECK(flags == ExpectedFlags(Decoded(lines)));
    const QString copy = PathOf(FlagsFileName);
    FUZZ_CHECK(SaveFlagsFile(copy, flags));
    FUZZ_CHECK(LoadFlagsFile(copy, ScheduleRowCount) == flags);
}

void CheckAddress(const QString &path, const QList<std::optional<QByteArray>> &lines) {
    const std::optional<QString> address = LoadAddressFile(path);
    FUZZ_CHECK(address.has_value() == (!lines.isEmpty() && lines.first().has_value()));
    if (!address)
        return;
    FUZZ_CHECK(address == DecodeGbk(*lines.first()));
    const QString copy = PathOf(AddressFileName);
    FUZZ_CHECK(SaveAddressFile(copy, *address));
    FUZZ_CHECK(ReadBytes(copy) == *lines.first() + "\r\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FUZZ_CHECK(WorkDir().isValid());
    const QByteArray bytes = FileBytes(data, size);
    const QString path = PathOf(QStringLiteral("input.ini"));
    WriteFile(path, bytes);

    const QList<std::optional<QByteArray>> lines = ExpectedLines(bytes, ScheduleRowCount);
    CheckRows(path, lines);
    CheckFlags(path, lines);
    CheckAddress(path, lines.mid(0, 1));
    return 0;
}
