// GBK through Qt's converter, which converts it through ICU.

#include "state/gbkconversion.h"

#include "state/gbk.h"

#include <cstring>

namespace tarvelo {

std::optional<QByteArray> EncodeGbkStrictly(QStringView text, const char *codec) {
    return EncodeWithQt(text, codec);
}

std::optional<QString> DecodeGbkStrictly(QByteArrayView bytes, const char *codec,
                                         std::optional<QStringDecoder> &decoder) {
    return DecodeWithQt(bytes, codec, decoder);
}

bool ConvertsThroughIcu(const char *codec) {
    // The build says whether this Qt has ICU (state/CMakeLists.txt).
#ifdef TARVELO_QT_HAS_ICU
    return std::strcmp(codec, GbkCodec) == 0;
#else
    Q_UNUSED(codec);
    return false;
#endif
}

bool GbkCodecExists(const char *codec) {
    return QStringDecoder(codec).isValid();
}

} // namespace tarvelo
