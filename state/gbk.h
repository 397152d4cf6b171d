#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <optional>

namespace tarvelo {

// The state files' encoding, GBK (code page 936), by the name Qt knows it
// by. Every function below takes the name so that a test can hand in one
// that does not exist, as on a Qt built without the codec.
inline constexpr char GbkCodec[] = "GBK";

// GBK to and from text: the one place of the conversion. A byte that starts
// no GBK character decodes to U+DC80 + (byte - 0x80) and encodes back to
// that byte, so any line read is written back byte for byte. Nothing when
// the codec is missing, or, for encoding, when the text holds a character
// GBK has no bytes for.
std::optional<QByteArray> EncodeGbk(const QString &text, const char *codec = GbkCodec);
std::optional<QString> DecodeGbk(const QByteArray &bytes, const char *codec = GbkCodec);

// Whether the codec is there at all.
bool GbkCodecExists(const char *codec = GbkCodec);

// The program's own texts, decoded without the codec: ASCII and the few
// Chinese characters the program itself writes (OwnGbkCharacters). Nothing
// for any other bytes, which DecodeGbk takes. The files are read this way
// first where GBK is converted through ICU.
std::optional<QString> DecodeOwnGbkText(QByteArrayView bytes);
QString OwnGbkCharacters();

// Decodes the lines of one file one after another, as DecodeGbk does, but
// with one converter for all of them, made only for a line that is not the
// program's own text.
class GbkLineDecoder {
public:
    explicit GbkLineDecoder(const char *codec = GbkCodec)
        : m_codec(codec) {}

    // Whether lines can be decoded at all: the codec is there (where the
    // program's own texts are read without it, the build found it).
    bool available() const;
    QString decode(QByteArrayView line);
    // Whether a line decoded so far held bytes that are no GBK text (kept
    // as escapes) or NUL bytes.
    bool metNonText() const { return m_metNonText; }

private:
    const char *m_codec;
    std::optional<QStringDecoder> m_decoder; // made at its first use
    bool m_metNonText = false;
};

} // namespace tarvelo
