#include "schedulefiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace tarvelo {

namespace {

// A line longer than this is not one the program wrote; reading stops before
// it, as at the end of the file, so a huge file costs at most this much per
// line asked for.
constexpr qsizetype MaxLineBytes = 64 * 1024;

// The bytes of the next line, without its end (CR or CR LF); a last line
// without an end counts. Nothing at the end of the file or for an overlong
// line. A lone LF is part of the line.
std::optional<QByteArray> ReadLineBytes(QIODevice &device) {
    char c = 0;
    if (!device.getChar(&c))
        return std::nullopt;
    QByteArray line;
    do {
        if (c == '\r') {
            char next = 0;
            if (device.peek(&next, 1) == 1 && next == '\n')
                device.skip(1);
            return line;
        }
        if (line.size() == MaxLineBytes)
            return std::nullopt;
        line.append(c);
    } while (device.getChar(&c));
    return line;
}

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
// ".5"); no exponent, hexadecimal or grouping.
bool IsDecimalNumber(QStringView text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)")));
    return pattern.match(text).hasMatch();
}

// Checking for a non-zero digit instead of converting keeps numbers of any
// length exact: "0.000" is false, a hundred nines true.
bool IsNonZeroNumber(QStringView number) {
    return std::any_of(number.begin(), number.end(),
                       [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
}

// Every line's bytes go out unbuffered so that a short write (a full disk
// reports none as an error) shows in write()'s count; then the temporary file
// is dropped and the old file stays as it was.
bool SaveLines(const QString &path, const QStringList &lines) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    for (const QString &line : lines) {
        const QByteArray bytes = EncodeGbk(line) + "\r\n";
        if (file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            return false;
        }
    }
    return file.commit();
}

} // namespace

// The files are in code page 936. Qt on Linux converts it through ICU; a
// Windows build uses the system's own code page 936 instead, since Qt there
// may be built without ICU.
QByteArray EncodeGbk(const QString &text) {
#ifdef Q_OS_WIN
    if (text.isEmpty())
        return {};
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int length = int(text.size());
    const int size = WideCharToMultiByte(936, 0, wide, length, nullptr, 0, nullptr, nullptr);
    QByteArray bytes(size, Qt::Uninitialized);
    WideCharToMultiByte(936, 0, wide, length, bytes.data(), size, nullptr, nullptr);
    return bytes;
#else
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
#endif
}

QString DecodeGbk(const QByteArray &bytes) {
#ifdef Q_OS_WIN
    if (bytes.isEmpty())
        return {};
    const int length = int(bytes.size());
    const int size = MultiByteToWideChar(936, 0, bytes.constData(), length, nullptr, 0);
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(936, 0, bytes.constData(), length, reinterpret_cast<wchar_t *>(text.data()),
                        size);
    return text;
#else
    // Invalid bytes come out as replacement characters. A lead byte at the
    // very end would vanish instead; the line feed after it makes the
    // decoder replace it too, and is then taken off again.
    QStringDecoder decoder("GBK");
    QString text = decoder.decode(bytes + '\n');
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
#endif
}

std::optional<QStringList> ReadGbkLines(const QString &path, qsizetype maxLines) {
    // A directory, a device or a pipe where a file should be counts as missing.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList lines;
    while (lines.size() < maxLines) {
        const std::optional<QByteArray> bytes = ReadLineBytes(file);
        if (!bytes)
            break;
        lines.append(DecodeGbk(*bytes));
    }
    return lines;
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

std::optional<QString> LoadAddressFile(const QString &path) {
    const std::optional<QStringList> lines = ReadGbkLines(path, 1);
    if (!lines || lines->isEmpty())
        return std::nullopt;
    return lines->first();
}

QStringList LoadRowsFile(const QString &path, int count) {
    return ReadGbkLines(path, count).value_or(QStringList());
}

QList<bool> LoadFlagsFile(const QString &path, int count) {
    QList<bool> flags;
    for (const QString &line : ReadGbkLines(path, count).value_or(QStringList())) {
        const std::optional<bool> flag = ParseFlag(line);
        if (!flag)
            break;
        flags.append(*flag);
    }
    return flags;
}

bool SaveAddressFile(const QString &path, const QString &address) {
    return SaveLines(path, {address});
}

bool SaveRowsFile(const QString &path, const QStringList &rows) {
    return SaveLines(path, rows);
}

bool SaveFlagsFile(const QString &path, const QList<bool> &flags) {
    QStringList lines;
    lines.reserve(flags.size());
    for (bool flag : flags)
        lines.append(flag ? QStringLiteral("True") : QStringLiteral("False"));
    return SaveLines(path, lines);
}

} // namespace tarvelo
