#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <optional>

namespace tarvelo {

// The conversion under gbk.h, one file per system, chosen by the build:
// gbkconversion_windows.cpp converts the program's GBK with the system's own
// code page 936, since Qt there may be built without ICU;
// gbkconversion_icu.cpp leaves it to Qt, which converts it through ICU.
// A codec of any other name (a test's) goes to Qt's converter everywhere.
// Both take only text every character of which has GBK bytes, and only
// bytes that are whole GBK characters. Each file also defines
// GbkCodecExists (gbk.h).

std::optional<QByteArray> EncodeGbkStrictly(QStringView text, const char *codec);
// Through `decoder` where Qt converts, made at its first use and kept for
// the texts after it.
std::optional<QString> DecodeGbkStrictly(QByteArrayView bytes, const char *codec,
                                         std::optional<QStringDecoder> &decoder);
// Whether the program's own GBK name stands for a conversion through ICU
// here, for which the program's own texts are read without the converter.
bool ConvertsThroughIcu(const char *codec);

// Qt's converter, as both files use it (gbk.cpp). Qt's converter keeps an
// error once it has met one, so `decoder` is made again after a text that
// is no GBK.
std::optional<QByteArray> EncodeWithQt(QStringView text, const char *codec);
std::optional<QString> DecodeWithQt(QByteArrayView bytes, const char *codec,
                                    std::optional<QStringDecoder> &decoder);

} // namespace tarvelo
