#include "state/statefiles.h"

#include "state/runrecord.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tarvelo {

namespace {

// "True"/"False" and numbers may stand between spaces or tabs, as a hand-edited
// file may have them: " 1" reads as true.
QStringView TrimBlanks(QStringView text) {
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// A decimal number with an optional sign and fraction ("1", "-1", "0.5",
// ".5", "1."); no exponent, hexadecimal or grouping, and ASCII digits only.
bool IsDecimalNumber(QStringView text) {
    const auto digitsFrom = [text](qsizetype at) {
        qsizetype end = at;
        while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
            ++end;
        return end - at;
    };
    qsizetype at = !text.isEmpty() && (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
    const qsizetype whole = digitsFrom(at);
    at += whole;
    qsizetype fraction = 0;
    const bool point = at < text.size() && text[at] == u'.';
    if (point) {
        fraction = digitsFrom(++at);
        at += fraction;
    }
    return at == text.size() && (whole > 0 || fraction > 0);
}

// Checking for a non-zero digit instead of converting keeps numbers of any
// length exact: "0.000" is false, a hundred nines true.
bool IsNonZeroNumber(QStringView number) {
    return std::any_of(number.begin(), number.end(),
                       [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
}

std::optional<QByteArray> EncodeLines(const QStringList &lines, const char *codec) {
    QByteArray content;
    for (const QString &line : lines) {
        const std::optional<QByteArray> bytes = EncodeGbk(line, codec);
        if (!bytes)
            return std::nullopt;
        content += *bytes;
        content += "\r\n";
    }
    return content;
}

// Every line is encoded before the file is touched, so a text that cannot
// be written leaves the old file as it was. Without the codec not even an
// empty list is written, as no bytes.
bool SaveLines(const QString &path, const QStringList &lines, const char *codec) {
    if (!GbkCodecExists(codec))
        return false;
    const std::optional<QByteArray> content = EncodeLines(lines, codec);
    return content && WriteStateFile(path, *content);
}

} // namespace

void TidyStateFolder(const QString &folder) {
    // The run record is written as the state files are.
    const QStringList names{AddressFileName, RowsFileName, FlagsFileName, RunRecordFileName};
    QStringList leftBehind = names;
    const QDir dir(folder);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        // The copies of an in-place save are written through a temporary
        // file too, beside the file or in a place of the user's own.
        const QStringList copies = InterruptedSaveCopies(path);
        leftBehind << QFileInfo(copies.constFirst()).fileName();
        for (const QString &away : copies.mid(1)) {
            const QFileInfo info(away);
            RemoveStaleTemporaryFiles(info.absolutePath(), {info.fileName()});
        }
        if (QFileInfo(path).isFile())
            RestoreInterruptedSave(path);
    }
    RemoveStaleTemporaryFiles(folder, leftBehind);
}

QString TextBeforeLineEnd(const QString &text) {
    const auto end = std::find_if(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n');
    });
    return text.first(end - text.begin());
}

std::optional<bool> ParseFlag(const QString &line) {
    const QStringView text = TrimBlanks(line);
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (IsDecimalNumber(text))
        return IsNonZeroNumber(text);
    return std::nullopt;
}

std::optional<QString> LoadAddressFile(const QString &path, const char *codec, bool *whole) {
    const std::optional<QList<FileLine>> lines = ReadGbkLines(path, 1, codec, whole);
    if (!lines || lines->isEmpty())
        return std::nullopt;
    return lines->first();
}

QList<FileLine> LoadRowsFile(const QString &path, int count, const char *codec, bool *whole) {
    return ReadGbkLines(path, count, codec, whole).value_or(QList<FileLine>());
}

QList<bool> LoadFlagsFile(const QString &path, int count, const char *codec, bool *whole) {
    QList<bool> flags;
    for (const FileLine &line :
         ReadGbkLines(path, count, codec, whole).value_or(QList<FileLine>())) {
        const std::optional<bool> flag = line ? ParseFlag(*line) : std::nullopt;
        if (!flag) {
            if (whole)
                *whole = false;
            break;
        }
        flags.append(*flag);
    }
    return flags;
}

bool SaveAddressFile(const QString &path, const QString &address, const char *codec) {
    return SaveLines(path, {address}, codec);
}

bool SaveRowsFile(const QString &path, const QStringList &rows, const char *codec) {
    return SaveLines(path, rows, codec);
}

bool SaveFlagsFile(const QString &path, const QList<bool> &flags, const char *codec) {
    QStringList lines;
    lines.reserve(flags.size());
    for (bool flag : flags)
        lines.append(flag ? QStringLiteral("True") : QStringLiteral("False"));
    return SaveLines(path, lines, codec);
}

} // namespace tarvelo
