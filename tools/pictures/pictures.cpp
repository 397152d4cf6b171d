/*
 * Paints the program's icons and banner with QPainter into QImage canvases. Each draw function
 * makes a filled canvas, transparent or opaque, opens a painter on it and lays the shapes down
 * from back to front, because later shapes cover earlier ones. paintTile scales with the box it is
 * given and restores the painter's settings afterwards. The other painting helpers work in fixed
 * pixel coordinates and leave their own pen and brush set, so each one sets what it needs before
 * drawing.
 */
#include "pictures.h"

#include "panhead.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// The main window's background; the banner's corners blend into it.
const QColor WindowGrey(224, 224, 224);

QImage transparentImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so without this fill the parts no shape covers
    // would show garbage.
    image.fill(Qt::transparent);
    return image;
}

// The two bitmaps are kept without alpha, in 24-bit colour.
QImage opaqueImage(int width, int height, const QColor &background) {
    QImage image(width, height, QImage::Format_RGB888);
    // Antialiased edges are mixed with this colour for good, so it has to match the window the
    // picture is shown on.
    image.fill(background);
    return image;
}

// The emblem on a rounded tile of night blue, where the beam shows best, shared by the window icon
// and the About window so that both show the same mark.
void paintTile(QPainter &painter, const QRectF &box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(box.topLeft(), box.bottomLeft());
    sky.setColorAt(0, QColor(0x2a, 0x5d, 0x9c));
    sky.setColorAt(1, QColor(0x0c, 0x21, 0x42));
    const qreal radius = box.width() * 0.2;
    // Half a pixel inwards puts the one-pixel outline on whole pixels: a 25-pixel box gives a tile
    // from 0.5 to 24.5, and its outline covers 0 to 25.
    const QRectF tile = box.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(0x07, 0x14, 0x29), 1));
    painter.setBrush(sky);
    painter.drawRoundedRect(tile, radius, radius);
    const qreal margin = box.width() * 0.05;
    paintPanTiltHead(painter, box.adjusted(margin, margin, -margin, -margin), HeadShade::Light);
    painter.restore();
}

QRadialGradient switchFace(SwitchState state) {
    // The centre lies up and to the left of the button's middle at (16, 16), so the light seems to
    // fall from there. The far rim is about 17.8 away, beyond the radius of 15, and takes the last
    // colour.
    QRadialGradient face(QPointF(13, 11), 15);
    if (state == SwitchState::On) {
        face.setColorAt(0, QColor(0xd9, 0xff, 0xdc));
        face.setColorAt(0.45, QColor(0x4c, 0xd0, 0x5f));
        face.setColorAt(1, QColor(0x16, 0x7a, 0x2c));
    } else {
        face.setColorAt(0, QColor(0xf4, 0xf4, 0xf4));
        face.setColorAt(0.45, QColor(0xc2, 0xc2, 0xc2));
        face.setColorAt(1, QColor(0x86, 0x86, 0x86));
    }
    return face;
}

// The usual power sign: a ring open at the top with a bar through the gap.
void paintPowerSign(QPainter &painter, const QColor &colour) {
    QPen pen(colour, 2.4, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF ring(16 - 6.5, 16.5 - 6.5, 13, 13);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Starting at 130°
    // and turning 280° ends at 50°, which leaves an 80° gap centred on the top.
    painter.drawArc(ring, 130 * 16, 280 * 16);
    painter.drawLine(QPointF(16, 7.5), QPointF(16, 15));
}

void paintGloss(QPainter &painter) {
    QLinearGradient gloss(0, 5, 0, 16);
    gloss.setColorAt(0, QColor(255, 255, 255, 150));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gloss);
    painter.drawEllipse(QRectF(8, 5, 16, 10));
}

QPainterPath textPath(const QString &text, const QFont &font, const QPointF &baselineStart) {
    // As an outline the word can be filled with a gradient and shifted for its light edge. The
    // point given is the left end of the baseline, not a top corner.
    QPainterPath path;
    path.addText(baselineStart, font, text);
    return path;
}

// The largest bold font in which the word fits the given width.
QFont fittedFont(const QString &family, const QString &text, qreal width, int largestPixelSize) {
    QFont font(family);
    font.setBold(true);
    // Tries sizes downwards and stops at the first that fits. If none does, the font stays at 7
    // pixels and the word may be wider than asked.
    for (int pixels = largestPixelSize; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetricsF(font).horizontalAdvance(text) <= width)
            break;
    }
    return font;
}

void paintBannerPanel(QPainter &painter) {
    QLinearGradient shade(0, 0, 0, 60);
    shade.setColorAt(0, QColor(0xff, 0xff, 0xff));
    shade.setColorAt(1, QColor(0xd3, 0xdc, 0xe4));
    painter.setPen(QPen(QColor(0x8c, 0x9d, 0xac), 1));
    painter.setBrush(shade);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 149, 59), 7, 7);
}

// "Tarvelo" in blue with a light edge below it, and the window's purpose
// under a thin rule.
void paintBannerWords(QPainter &painter) {
    const QString name = QStringLiteral("Tarvelo");
    // Starting at x 59, a width of 86 ends the word by 145, inside the 150-pixel banner.
    const QFont nameFont = fittedFont(QStringLiteral("DejaVu Sans"), name, 86, 24);
    const QPainterPath word = textPath(name, nameFont, QPointF(59, 32));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    // Drawn before the blue word, so only the strip one pixel below the letters stays visible.
    painter.drawPath(word.translated(0, 1));
    QLinearGradient ink(0, 14, 0, 32);
    ink.setColorAt(0, QColor(0x23, 0x7b, 0xd6));
    ink.setColorAt(1, QColor(0x0b, 0x3a, 0x78));
    painter.setBrush(ink);
    painter.drawPath(word);

    painter.setPen(QPen(QColor(0xf5, 0xb7, 0x2a), 1.5));
    painter.drawLine(QPointF(60, 37.5), QPointF(144, 37.5));

    QFont captionFont(QStringLiteral("Noto Sans CJK SC"));
    captionFont.setPixelSize(11);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    painter.setPen(QColor(0x45, 0x5a, 0x6b));
    painter.setFont(captionFont);
    // This box and the yellow rule share the centre x 102, which keeps the caption in the middle
    // under the rule.
    painter.drawText(QRectF(58, 40, 88, 16), Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("云台控制"));
}

} // namespace

QImage drawAppIcon(int size) {
    QImage image = transparentImage(size, size);
    QPainter painter(&image);
    paintTile(painter, QRectF(0, 0, size, size));
    return image;
}

QImage drawSwitchIcon(SwitchState state) {
    QImage image = transparentImage(32, 32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient bezel(0, 1, 0, 31);
    bezel.setColorAt(0, QColor(0xa4, 0xb0, 0xb9));
    bezel.setColorAt(1, QColor(0x37, 0x41, 0x48));
    painter.setPen(QPen(QColor(0x2a, 0x32, 0x38), 1));
    painter.setBrush(bezel);
    painter.drawEllipse(QPointF(16, 16), 15, 15);

    painter.setPen(QPen(QColor(0x2a, 0x32, 0x38, 160), 0.8));
    painter.setBrush(switchFace(state));
    // A radius of 12 inside the bezel's 15 leaves a ring three pixels wide around the face.
    painter.drawEllipse(QPointF(16, 16), 12, 12);

    // The gloss goes over the face but under the power sign, which would otherwise be veiled by
    // it.
    paintGloss(painter);
    const bool lit = state == SwitchState::On;
    paintPowerSign(painter, lit ? QColor(0xff, 0xff, 0xff) : QColor(0x6a, 0x6a, 0x6a));
    return image;
}

QImage drawAboutEmblem() {
    QImage image = opaqueImage(25, 25, Qt::white);
    QPainter painter(&image);
    paintTile(painter, QRectF(0, 0, 25, 25));
    return image;
}

QImage drawBanner() {
    QImage image = opaqueImage(150, 60, WindowGrey);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The panel fills nearly the whole canvas, so it must come before the head and the words.
    paintBannerPanel(painter);
    paintPanTiltHead(painter, QRectF(3, 3, 54, 54), HeadShade::Dark);
    paintBannerWords(painter);
    return image;
}
