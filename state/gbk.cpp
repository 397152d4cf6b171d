#include "state/gbk.h"

#include "state/gbkconversion.h"

#include <QStringEncoder>

#include <algorithm>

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
        } else if (const auto single = DecodeGbkStrictly(bytes.sliced(i, 1), codec, decoder);
                   single && !single->isEmpty()) {
            text += *single;
            ++i;
        } else if (const auto pair = i + 1 < bytes.size()
                                         ? DecodeGbkStrictly(bytes.sliced(i, 2), codec, decoder)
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

} // namespace

std::optional<QByteArray> EncodeWithQt(QStringView text, const char *codec) {
    QStringEncoder encoder(codec, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.isValid() || encoder.hasError())
        return std::nullopt;
    return bytes;
}

std::optional<QString> DecodeWithQt(QByteArrayView bytes, const char *codec,
                                    std::optional<QStringDecoder> &decoder) {
    // Stateless: a lead byte at the very end is an error, not kept for more.
    if (!decoder || decoder->hasError())
        decoder.emplace(codec, QStringConverter::Flag::Stateless);
    QString text = decoder->decode(bytes);
    if (!decoder->isValid() || decoder->hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> EncodeGbk(const QString &text, const char *codec) {
    QByteArray bytes;
    qsizetype runStart = 0;
    const auto encodeRunUpTo = [&](qsizetype end) {
        const std::optional<QByteArray> run =
            EncodeGbkStrictly(QStringView(text).sliced(runStart, end - runStart), codec);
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
    if (std::optional<QString> text = DecodeGbkStrictly(bytes, codec, decoder))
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
    if (std::optional<QString> text = DecodeGbkStrictly(line, m_codec, m_decoder))
        return *text;
    m_metNonText = true;
    return DecodeWithEscapes(line, m_codec, m_decoder);
}

} // namespace tarvelo
