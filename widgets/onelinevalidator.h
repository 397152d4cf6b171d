#pragma once

#include "state/gbk.h"

#include <QValidator>

namespace tarvelo {

// For a box whose text is saved as one line of a state file (the editor's
// two times, 设备IP): whatever is typed, pasted or dropped keeps the box's
// text up to its first line end, so a pasted "12:00:00\r\n..." gives
// "12:00:00" and no line end ever reaches the file. What the file's GBK
// cannot hold is refused as it comes ("13:00:0😀" pasted leaves the box as it
// was), so that the files can always be written.
class OneLineValidator : public QValidator {
    Q_OBJECT
public:
    explicit OneLineValidator(QObject *parent = nullptr, const char *codec = GbkCodec)
        : QValidator(parent)
        , m_codec(codec) {}

    State validate(QString &input, int &pos) const override;

private:
    const char *m_codec;
};

} // namespace tarvelo
