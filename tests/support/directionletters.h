#pragma once

// Direction bits written as letters in the tests' tables: U, D, L, R.

#include "protocol/frame.h"

#include <QString>

namespace tarvelo::testing {

inline quint8 BitsOf(QStringView letters) {
    quint8 bits = 0;
    for (const QChar letter : letters) {
        if (letter == u'L')
            bits |= DirLeft;
        else if (letter == u'R')
            bits |= DirRight;
        else if (letter == u'U')
            bits |= DirUp;
        else if (letter == u'D')
            bits |= DirDown;
    }
    return bits;
}

// Up or down first, as the pad's captions read ("UL" for ↖); empty for none.
inline QString LettersOf(quint8 bits) {
    QString letters;
    if (bits & DirUp)
        letters += u'U';
    if (bits & DirDown)
        letters += u'D';
    if (bits & DirLeft)
        letters += u'L';
    if (bits & DirRight)
        letters += u'R';
    return letters;
}

} // namespace tarvelo::testing
