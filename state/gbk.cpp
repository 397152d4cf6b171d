#include "state/gbk.h"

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

// A byte that starts no GBK character stands in the text as the low
// surrogate U+DC00 + byte; only bytes from 0x80 on can be such a byte.
constexpr char16_t EscapeBase = 0xDC00;

bool IsEscape(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    // A low surrogate after a high one is half of a real character.
    return c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF &&
           (i == 0 || !text[i - 1].isHighSurrogate());
}

#ifdef Q_OS_WIN
bool IsSystemGbk(const char *codec) {
    return std::strcmp(codec, GbkCodec) == 0;
}
#endif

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

// Strict decoding through `decoder`, made at its first use and kept for the
// texts after it: one per file that is read. Qt's converter keeps an error
// once it has met one, so it is made again after a text that is no GBK.
std::optional<QString> DecodeStrictly(QByteArrayView bytes, const char *codec,
                                      std::optional<QStringDecoder> &decoder) {
#ifdef Q_OS_WIN
    if (IsSystemGbk(codec)) {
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
    if (!decoder || decoder->hasError())
        decoder.emplace(codec, QStringConverter::Flag::Stateless);
    QString text = decoder->decode(bytes);
    if (!decoder->isValid() || decoder->hasError())
        return std::nullopt;
    return text;
}

// The slow road, for bytes that are not all GBK: character by character,
// each byte that starts none becoming an escape.
QString DecodeWithEscapes(QByteArrayView bytes, const char *codec,
                          std::optional<QStringDecoder> &decoder) {
    QString text;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto byte = quint8(bytes[i]);
        if (byte < 0x80) { // ASCII is itself in GBK
            text += QChar(char16_t(byte));
            ++i;
        } else if (const auto single = DecodeStrictly(bytes.sliced(i, 1), codec, decoder);
                   single && !single->isEmpty()) {
            text += *single;
            ++i;
        } else if (const auto pair = i + 1 < bytes.size()
                                         ? DecodeStrictly(bytes.sliced(i, 2), codec, decoder)
                                         : std::nullopt) {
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
    std::optional<QStringDecoder> decoder;
    if (std::optional<QString> text = DecodeStrictly(bytes, codec, decoder))
        return text;
    if (!GbkCodecExists(codec))
        return std::nullopt;
    return DecodeWithEscapes(bytes, codec, decoder);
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

bool GbkCodecExists(const char *codec) {
#ifdef Q_OS_WIN
    if (IsSystemGbk(codec))
        return true;
#endif
    return QStringDecoder(codec).isValid();
}

bool GbkLineDecoder::available() const {
    return ConvertsThroughIcu(m_codec) || GbkCodecExists(m_codec);
}

// The program's own text without the converter, any other through it.
QString GbkLineDecoder::decode(QByteArrayView line) {
    if (line.contains('\0'))
        m_metNonText = true;
    if (ConvertsThroughIcu(m_codec)) {
        if (std::optional<QString> text = DecodeOwnGbkText(line))
            return *text;
    }
    if (std::optional<QString> text = DecodeStrictly(line, m_codec, m_decoder))
        return *text;
    m_metNonText = true;
    return DecodeWithEscapes(line, m_codec, m_decoder);
}

} // namespace tarvelo
