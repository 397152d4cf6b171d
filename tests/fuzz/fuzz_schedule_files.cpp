// Any bytes as one of the three state files: the loaders read the lines an
// independent reading finds, each file read back after saving what was
// loaded gives the same values, and nothing fails on the way.
//
// An input whose first byte is below 8 begins with a long run of 'x' instead
// of that byte, so that lines near the 64 KiB line limit are tried often.

#include "fuzzsupport.h"
#include "schedule/schedulefiles.h"
#include "schedule/schedulemodel.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <algorithm>

using namespace tarvelo;

namespace {

constexpr qsizetype MaxLineBytes = 64 * 1024;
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

// The lines as the files define them: ended by CR or CR LF, a lone LF kept,
// a last line without an end counted, and reading stopped before a line
// over the limit.
QStringList ExpectedLines(const QByteArray &bytes, qsizetype maxLines) {
    QStringList lines;
    qsizetype start = 0;
    while (lines.size() < maxLines && start < bytes.size()) {
        const qsizetype cr = bytes.indexOf('\r', start);
        const qsizetype end = cr < 0 ? bytes.size() : cr;
        if (end - start > MaxLineBytes)
            break;
        lines.append(DecodeGbk(bytes.mid(start, end - start)));
        if (cr < 0)
            break;
        start = cr + 1 < bytes.size() && bytes[cr + 1] == '\n' ? cr + 2 : cr + 1;
    }
    return lines;
}

QList<bool> ExpectedFlags(const QStringList &lines) {
    QList<bool> flags;
    for (const QString &line : lines) {
        const std::optional<bool> flag = ParseFlag(line);
        if (!flag)
            break;
        flags.append(*flag);
    }
    return flags;
}

// Characters the files cannot hold came in as replacement characters; only
// texts without them can be expected back unchanged.
bool SavesFaithfully(const QStringList &lines) {
    return std::none_of(lines.begin(), lines.end(), [](const QString &line) {
        return line.contains(QChar::ReplacementCharacter);
    });
}

void CheckRows(const QString &path, const QStringList &lines) {
    const QStringList rows = LoadRowsFile(path, ScheduleRowCount);
    FUZZ_CHECK(rows == lines);
    if (!SavesFaithfully(rows))
        return;
    const QString copy = PathOf(RowsFileName);
    FUZZ_CHECK(SaveRowsFile(copy, rows));
    FUZZ_CHECK(LoadRowsFile(copy, ScheduleRowCount) == rows);
}

void CheckFlags(const QString &path, const QStringList &lines) {
    const QList<bool> flags = LoadFlagsFile(path, ScheduleRowCount);
    FUZZ_CHECK(flags == ExpectedFlags(lines));
    const QString copy = PathOf(FlagsFileName);
    FUZZ_CHECK(SaveFlagsFile(copy, flags));
    FUZZ_CHECK(LoadFlagsFile(copy, ScheduleRowCount) == flags);
}

void CheckAddress(const QString &path, const QStringList &lines) {
    const std::optional<QString> address = LoadAddressFile(path);
    FUZZ_CHECK(address.has_value() == !lines.isEmpty());
    if (!address)
        return;
    FUZZ_CHECK(*address == lines.first());
    if (!SavesFaithfully({*address}))
        return;
    const QString copy = PathOf(AddressFileName);
    FUZZ_CHECK(SaveAddressFile(copy, *address));
    FUZZ_CHECK(LoadAddressFile(copy) == address);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FUZZ_CHECK(WorkDir().isValid());
    const QByteArray bytes = FileBytes(data, size);
    const QString path = PathOf(QStringLiteral("input.ini"));
    WriteFile(path, bytes);

    const QStringList lines = ExpectedLines(bytes, ScheduleRowCount);
    CheckRows(path, lines);
    CheckFlags(path, lines);
    CheckAddress(path, lines.mid(0, 1));
    return 0;
}
