#pragma once

#include <QValidator>

namespace tarvelo {

// For a box whose text is saved as one line of a state file (the editor's
// two times, 设备IP): whatever is typed, pasted or dropped keeps the box's
// text up to its first line end, so a pasted "12:00:00\r\n..." gives
// "12:00:00" and no line end ever reaches the file.
class OneLineValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override;
};

} // namespace tarvelo
