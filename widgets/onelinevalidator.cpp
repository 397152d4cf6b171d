#include "widgets/onelinevalidator.h"

#include "state/statefiles.h"

namespace tarvelo {

QValidator::State OneLineValidator::validate(QString &input, int &pos) const {
    input = TextBeforeLineEnd(input);
    pos = qMin(pos, int(input.size()));
    // Without the codec nothing could be saved anyway: the exit says so.
    if (GbkCodecExists(m_codec) && !EncodeGbk(input, m_codec))
        return Invalid;
    // Any other text without a line end is as good as any other here: the
    // time boxes only warn about what they hold.
    return Acceptable;
}

} // namespace tarvelo
