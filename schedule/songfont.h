#pragma once

#include <QFont>
#include <QStringList>

namespace tarvelo {

// "宋体" at the given size. Where that face is missing (Linux), the next
// families keep the Chinese captions and the digits at about its width, so
// that times fit their hand-placed boxes.
inline QFont SongFont(qreal pointSize, bool bold) {
    QFont font;
    font.setFamilies(
        {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace tarvelo
