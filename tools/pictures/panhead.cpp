#include "panhead.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

// The head is laid out on a 100 x 100 grid; the lamp turns about the pivot
// of the yoke, as the real head tilts.
namespace {

const QPointF Pivot(38, 48);
const qreal TiltDegrees = -18;
const QColor BeamColour(0xff, 0xe6, 0x7a);

// Lamp, frame (yoke and column) and base are told apart by tone, so that
// the head still reads where the outline is too thin to draw.
struct Palette {
    QColor outline;
    bool outlined;
    QColor lampLight, lampDark;
    QColor frameLight, frameDark;
    QColor baseLight, baseDark;
    QColor hubLight, hubDark;
};

Palette paletteFor(HeadShade shade) {
    if (shade == HeadShade::Light)
        return {QColor(0x0b, 0x1e, 0x33), false,
                QColor(0xf6, 0xf8, 0xfb), QColor(0xa3, 0xb4, 0xc4),
                QColor(0x98, 0xad, 0xc1), QColor(0x45, 0x5a, 0x6f),
                QColor(0x9a, 0xae, 0xc1), QColor(0x45, 0x58, 0x6b),
                QColor(0xff, 0xff, 0xff), QColor(0xb8, 0xc6, 0xd3)};
    return {QColor(0x1b, 0x25, 0x2f), true,
            QColor(0x7d, 0x91, 0xa5), QColor(0x2c, 0x3a, 0x48),
            QColor(0x7d, 0x91, 0xa5), QColor(0x2c, 0x3a, 0x48),
            QColor(0x4a, 0x57, 0x63), QColor(0x1f, 0x28, 0x30),
            QColor(0xe3, 0xea, 0xf0), QColor(0x8a, 0x9b, 0xab)};
}

QLinearGradient verticalGradient(qreal top, qreal bottom, const QColor &light, const QColor &dark) {
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, light);
    gradient.setColorAt(1, dark);
    return gradient;
}

// Outlines stay about one device pixel wide whatever the size, and thin out
// on small pictures where they would only darken the shapes.
QPen outlinePen(const QPainter &painter, const Palette &colours) {
    if (!colours.outlined)
        return Qt::NoPen;
    const qreal scale = painter.worldTransform().m11();
    const qreal devicePixels = std::clamp(scale * 100 / 40, 0.0, 1.1);
    if (devicePixels < 0.5)
        return Qt::NoPen;
    QPen pen(colours.outline, devicePixels / scale);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void paintBeam(QPainter &painter) {
    painter.save();
    painter.setClipRect(QRectF(0, 0, 100, 100));
    painter.translate(Pivot);
    painter.rotate(TiltDegrees);
    QLinearGradient fade(22, 0, 64, 0);
    QColor bright = BeamColour;
    bright.setAlpha(235);
    QColor clear = BeamColour;
    clear.setAlpha(0);
    fade.setColorAt(0, bright);
    fade.setColorAt(1, clear);
    const QPointF cone[] = {{22, -13}, {64, -29}, {64, 29}, {22, 13}};
    painter.setPen(Qt::NoPen);
    painter.setBrush(fade);
    painter.drawPolygon(cone, 4);
    painter.restore();
}

void paintBase(QPainter &painter, const Palette &colours, const QPen &pen) {
    painter.setPen(pen);
    painter.setBrush(verticalGradient(86, 95, colours.baseLight, colours.baseDark));
    painter.drawRoundedRect(QRectF(14, 86, 48, 9), 3, 3);

    const QPointF column[] = {{25, 87}, {51, 87}, {46, 70}, {30, 70}};
    painter.setBrush(verticalGradient(70, 87, colours.frameLight, colours.frameDark));
    painter.drawPolygon(column, 4);
    painter.setBrush(verticalGradient(65, 72, colours.frameLight, colours.baseDark));
    painter.drawRoundedRect(QRectF(26, 65, 24, 7), 2, 2);
}

void paintLens(QPainter &painter) {
    QRadialGradient glow(QPointF(22, -4), 14);
    glow.setColorAt(0, Qt::white);
    glow.setColorAt(0.5, QColor(0xff, 0xf1, 0xa8));
    glow.setColorAt(1, QColor(0xf5, 0xb7, 0x2a));
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(22, 0), 3, 13);
}

// The lamp housing: rear cap, cylindrical body, front bezel and lens,
// drawn in the lamp's own frame so that it tilts as one piece.
void paintLamp(QPainter &painter, const Palette &colours, const QPen &pen) {
    painter.save();
    painter.translate(Pivot);
    painter.rotate(TiltDegrees);
    painter.setPen(pen);
    painter.setBrush(verticalGradient(-9, 9, colours.lampLight, colours.baseDark));
    painter.drawRoundedRect(QRectF(-31, -9, 8, 18), 2, 2);
    painter.setBrush(verticalGradient(-13, 13, colours.lampLight, colours.lampDark));
    painter.drawRoundedRect(QRectF(-26, -13, 42, 26), 6, 6);
    painter.setBrush(verticalGradient(-16, 16, colours.lampLight, colours.baseDark));
    painter.drawRoundedRect(QRectF(13, -16, 9, 32), 2.5, 2.5);
    paintLens(painter);
    painter.restore();
}

// The yoke arm stands in front of the lamp, nearest to the viewer.
void paintYoke(QPainter &painter, const Palette &colours, const QPen &pen) {
    QPainterPath arm;
    arm.addRect(QRectF(Pivot.x() - 5.5, Pivot.y(), 11, 18));
    arm.addEllipse(Pivot, 10, 10);
    painter.setPen(pen);
    painter.setBrush(verticalGradient(38, 68, colours.frameLight, colours.frameDark));
    painter.drawPath(arm.simplified());

    QRadialGradient hub(Pivot - QPointF(1.5, 1.5), 6);
    hub.setColorAt(0, colours.hubLight);
    hub.setColorAt(1, colours.hubDark);
    painter.setBrush(hub);
    painter.drawEllipse(Pivot, 4.5, 4.5);
}

} // namespace

void paintPanTiltHead(QPainter &painter, const QRectF &box, HeadShade shade) {
    const Palette colours = paletteFor(shade);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 100, box.height() / 100);
    const QPen pen = outlinePen(painter, colours);
    paintBeam(painter);
    paintBase(painter, colours, pen);
    paintLamp(painter, colours, pen);
    paintYoke(painter, colours, pen);
    painter.restore();
}
