#include "state/statefiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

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

// An overlong line is read on to its end, so that the lines after it still
// count, but only this far: a file of gigabytes without a line end is not
// read to its end at start-up.
constexpr qsizetype MaxSkipBytes = 16 * 1024 * 1024;
constexpr qint64 BlockBytes = 64 * 1024;

// A byte that starts no GBK character stands in the text as the low
// surrogate U+DC00 + byte; only bytes from 0x80 on can be such a byte.
constexpr char16_t EscapeBase = 0xDC00;

bool IsEscape(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    // A low surrogate after a high one is half of a real character.
    return c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF &&
           (i == 0 || !text[i - 1].isHighSurrogate());
}

// A line of a file, the bytes without the line end.
enum class LineRead { Line, TooLong, End };

// Reads a file line by line, a block at a time: CR or CR LF ends a line.
class LineReader {
public:
    explicit LineReader(QIODevice &device)
        : m_device(device) {}

    // The next line's bytes in `line` (unless it is too long to hold).
    LineRead next(QByteArray &line);

private:
    bool fill(); // false at the end of the file

    QIODevice &m_device;
    QByteArray m_block;
    qsizetype m_pos = 0;
};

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
        if (length <= MaxLineBytes)
            line.append(begin, taken);
        else
            line.clear();
        if (cr) {
            ++m_pos;
            if (fill() && m_block[m_pos] == '\n')
                ++m_pos;
            break;
        }
        if (length > MaxSkipBytes)
            return LineRead::End;
    } while (fill());
    return length <= MaxLineBytes ? LineRead::Line : LineRead::TooLong;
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

// Unbuffered, so that a short write (a full disk reports none as an error)
// shows in write()'s count.
bool WriteAll(QFileDevice &file, const QByteArray &content) {
    return file.write(content) == content.size();
}

#ifdef Q_OS_WIN
bool IsSystemGbk(const char *codec) {
    return std::strcmp(codec, GbkCodec) == 0;
}
#endif

bool CodecExists(const char *codec) {
#ifdef Q_OS_WIN
    if (IsSystemGbk(codec))
        return true;
#endif
    return QStringDecoder(codec).isValid();
}

// A Windows build converts GBK with the system's own code page 936, since
// Qt there may be built without ICU; Qt on Linux converts it through ICU.
// Both take only text every character of which has GBK bytes, and only
// bytes that are whole GBK characters.
std::optional<QByteArray> EncodeStrictly(QStringView text, const char *codec) {
#ifdef Q_OS_WIN
    if (IsSystemGbk(codec)) {
        if (text.isEmpty())
            return QByteArray();
        const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
        const int length = int(text.size());
        BOOL usedDefault = FALSE;
        const int size = WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0,
                                             nullptr, &usedDefault);
        if (size <= 0 || usedDefault)
            return std::nullopt;
        QByteArray bytes(size, Qt::Uninitialized);
        WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, wide, length, bytes.data(), size, nullptr,
                            nullptr);
        return bytes;
    }
#endif
    QStringEncoder encoder(codec, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.isValid() || encoder.hasError())
        return std::nullopt;
    return bytes;
}

// Strict decoding, the converter made at its first use and kept for the
// texts after it: one per file that is read. Qt's converter keeps an error
// once it has met one, so it is made again after a text that is no GBK.
class StrictDecoder {
public:
    explicit StrictDecoder(const char *codec)
        : m_codec(codec) {}

    std::optional<QString> decode(QByteArrayView bytes);

private:
    const char *m_codec;
    std::optional<QStringDecoder> m_decoder;
};

std::optional<QString> StrictDecoder::decode(QByteArrayView bytes) {
#ifdef Q_OS_WIN
    if (IsSystemGbk(m_codec)) {
        if (bytes.isEmpty())
            return QString();
        const int length = int(bytes.size());
        const int size =
            MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
        if (size <= 0)
            return std::nullopt;
        QString text(size, Qt::Uninitialized);
        MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), length,
                            reinterpret_cast<wchar_t *>(text.data()), size);
        return text;
    }
#endif
    // Stateless: a lead byte at the very end is an error, not kept for more.
    if (!m_decoder || m_decoder->hasError())
        m_decoder.emplace(m_codec, QStringConverter::Flag::Stateless);
    QString text = m_decoder->decode(bytes);
    if (!m_decoder->isValid() || m_decoder->hasError())
        return std::nullopt;
    return text;
}

// The slow road, for bytes that are not all GBK: character by character,
// each byte that starts none becoming an escape.
QString DecodeWithEscapes(QByteArrayView bytes, StrictDecoder &decoder) {
    QString text;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto byte = quint8(bytes[i]);
        if (byte < 0x80) { // ASCII is itself in GBK
            text += QChar(char16_t(byte));
            ++i;
        } else if (const auto single = decoder.decode(bytes.sliced(i, 1));
                   single && !single->isEmpty()) {
            text += *single;
            ++i;
        } else if (const auto pair =
                       i + 1 < bytes.size() ? decoder.decode(bytes.sliced(i, 2)) : std::nullopt) {
            text += *pair;
            i += 2;
        } else {
            text += QChar(char16_t(EscapeBase + byte));
            ++i;
        }
    }
    return text;
}

// The characters the program itself writes into its files beside ASCII
// (the rows' captions, mode names and colons), with their GBK bytes: text
// made of these alone is decoded without the converter, which would bring
// in ICU's code and tables at every start.
struct OwnCharacter {
    quint8 lead;
    quint8 trail;
    char16_t character;
};

constexpr OwnCharacter OwnCharacters[] = {
    {0xBF, 0xAA, u'开'}, {0xB9, 0xD8, u'关'}, {0xD7, 0xD4, u'自'}, {0xB6, 0xAF, u'动'},
    {0xD1, 0xB2, u'巡'}, {0xBA, 0xBD, u'航'}, {0xD4, 0xCB, u'运'}, {0xC4, 0xA3, u'模'},
    {0xCA, 0xBD, u'式'}, {0xCE, 0xDE, u'无'}, {0xBC, 0xA3, u'迹'}, {0xD2, 0xBB, u'一'},
    {0xB6, 0xFE, u'二'}, {0xC8, 0xFD, u'三'}, {0xCB, 0xC4, u'四'}, {0xCE, 0xE5, u'五'},
    {0xC1, 0xF9, u'六'}, {0xC6, 0xDF, u'七'}, {0xB0, 0xCB, u'八'}, {0xA3, 0xBA, u'：'},
};

// Whether the program's own GBK name stands for a conversion through ICU
// here, which the table above matches (its test checks every entry).
bool ConvertsThroughIcu(const char *codec) {
#if defined(TARVELO_QT_HAS_ICU) && !defined(Q_OS_WIN)
    return std::strcmp(codec, GbkCodec) == 0;
#else
    Q_UNUSED(codec);
    return false;
#endif
}

// One line of a file: the program's own text without the converter, any
// other through it.
FileLine DecodeLine(const QByteArray &bytes, const char *codec, StrictDecoder &decoder) {
    if (ConvertsThroughIcu(codec)) {
        if (std::optional<QString> text = DecodeOwnGbkText(bytes))
            return text;
    }
    if (std::optional<QString> text = decoder.decode(bytes))
        return text;
    return DecodeWithEscapes(bytes, decoder);
}

std::optional<QByteArray> EncodeLines(const QStringList &lines, const char *codec) {
    if (!CodecExists(codec))
        return std::nullopt;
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
// be written leaves the old file as it was.
bool SaveLines(const QString &path, const QStringList &lines, const char *codec) {
    const std::optional<QByteArray> content = EncodeLines(lines, codec);
    return content && WriteStateFile(path, *content);
}

} // namespace

std::optional<QByteArray> EncodeGbk(const QString &text, const char *codec) {
    QByteArray bytes;
    qsizetype runStart = 0;
    const auto encodeRunUpTo = [&](qsizetype end) {
        const std::optional<QByteArray> run =
            EncodeStrictly(QStringView(text).sliced(runStart, end - runStart), codec);
        if (run)
            bytes += *run;
        return run.has_value();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsEscape(text, i))
            continue;
        if (!encodeRunUpTo(i))
            return std::nullopt;
        bytes += char(text[i].unicode() - EscapeBase);
        runStart = i + 1;
    }
    if (!encodeRunUpTo(text.size()))
        return std::nullopt;
    return bytes;
}

std::optional<QString> DecodeGbk(const QByteArray &bytes, const char *codec) {
    StrictDecoder decoder(codec);
    if (std::optional<QString> text = decoder.decode(bytes))
        return text;
    if (!CodecExists(codec))
        return std::nullopt;
    return DecodeWithEscapes(bytes, decoder);
}

std::optional<QString> DecodeOwnGbkText(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    qsizetype length = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = quint8(bytes[i]);
        if (byte < 0x80) {
            text[length++] = QChar(char16_t(byte));
            continue;
        }
        if (i + 1 == bytes.size())
            return std::nullopt;
        const auto trail = quint8(bytes[++i]);
        const auto own =
            std::find_if(std::begin(OwnCharacters), std::end(OwnCharacters),
                         [=](const OwnCharacter &c) { return c.lead == byte && c.trail == trail; });
        if (own == std::end(OwnCharacters))
            return std::nullopt;
        text[length++] = QChar(own->character);
    }
    text.truncate(length);
    return text;
}

QString OwnGbkCharacters() {
    QString characters;
    for (const OwnCharacter &c : OwnCharacters)
        characters += QChar(c.character);
    return characters;
}

QString TextBeforeLineEnd(const QString &text) {
    const auto end = std::find_if(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n');
    });
    return text.first(end - text.begin());
}

std::optional<QList<FileLine>> ReadGbkLines(const QString &path, qsizetype maxLines,
                                            const char *codec) {
    // A directory, a device or a pipe where a file should be counts as
    // missing; so does a file that could only be read as no text at all.
    // (Where the program's own texts are read without the converter, the
    // codec is there: the build found ICU.)
    if (!QFileInfo(path).isFile() || !(ConvertsThroughIcu(codec) || CodecExists(codec)))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    LineReader reader(file);
    StrictDecoder decoder(codec);
    QList<FileLine> lines;
    QByteArray bytes;
    while (lines.size() < maxLines) {
        const LineRead read = reader.next(bytes);
        if (read == LineRead::End)
            break;
        lines.append(read == LineRead::Line ? DecodeLine(bytes, codec, decoder) : FileLine());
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

std::optional<QString> LoadAddressFile(const QString &path, const char *codec) {
    const std::optional<QList<FileLine>> lines = ReadGbkLines(path, 1, codec);
    if (!lines || lines->isEmpty())
        return std::nullopt;
    return lines->first();
}

QList<FileLine> LoadRowsFile(const QString &path, int count, const char *codec) {
    return ReadGbkLines(path, count, codec).value_or(QList<FileLine>());
}

QList<bool> LoadFlagsFile(const QString &path, int count, const char *codec) {
    QList<bool> flags;
    for (const FileLine &line : ReadGbkLines(path, count, codec).value_or(QList<FileLine>())) {
        const std::optional<bool> flag = line ? ParseFlag(*line) : std::nullopt;
        if (!flag)
            break;
        flags.append(*flag);
    }
    return flags;
}

bool WriteStateFile(const QString &path, const QByteArray &content) {
    const QFileInfo info(path);
    // A device, a pipe or a folder is neither replaced nor written to, and
    // a link leading nowhere is not followed to make a file.
    if ((info.exists() || info.isSymLink()) && !info.isFile())
        return false;
    QSaveFile file(info.isSymLink() ? info.canonicalFilePath() : path);
    // Where the folder takes no temporary file the old file is overwritten,
    // as the program always did before it saved through one.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (WriteAll(file, content))
        return file.commit();
    file.cancelWriting();
    return false;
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
