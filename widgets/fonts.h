#pragma once

#include <QFont>
#include <QString>
#include <QtGlobal>

namespace tarvelo::Fonts {

// The fonts the windows are drawn in. "宋体" is on every Chinese Windows;
// where it is missing (Linux), the CJK fonts that fontconfig offers stand in
// and keep the Chinese captions and the digits at about its width, so that
// texts fit their hand-placed boxes.
inline QFont Named(const QString &family, qreal points, bool bold) {
    QFont font;
    font.setFamilies({family, QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

inline QFont SongTi(qreal points, bool bold = false) {
    return Named(QStringLiteral("宋体"), points, bold);
}

inline QFont YaHei(qreal points, bool bold = false) {
    return Named(QStringLiteral("微软雅黑"), points, bold);
}

// What every control without a named font uses.
inline QFont Default() {
    return SongTi(9);
}

} // namespace tarvelo::Fonts
