/*
 * Draws the state of a HeadModel as two dials and a line of text, reading the model afresh at each
 * paint. paintEvent divides the widget and hands a rectangle to each of the three paint methods.
 * The two dial methods turn pan or tilt into a screen angle, counted counter-clockwise from east,
 * and pass it to the shared helpers for beam, arm and lamp. The helpers leave pen, brush or clip
 * changed on the painter, so the dial methods save it first and restore it last.
 */
#include "tools/sim/headview.h"

#include "tools/sim/headmodel.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace tarvelo::sim {

namespace {

const QColor Panel(0xf4, 0xf1, 0xea);
const QColor Ink(0x33, 0x3a, 0x44);
const QColor Faint(0xb8, 0xb4, 0xaa);
const QColor Body(0x4a, 0x6f, 0x8f);
// The alpha of 120 out of 255 lets the ring, labels and stand, which are painted earlier, show
// through the beam.
const QColor Beam(255, 214, 92, 120);
const QColor LampLit(255, 206, 64);
const QColor LampDark(0x5a, 0x5a, 0x5a);

// Degrees to either side of the axis, so the whole cone spans 24.
constexpr double BeamHalfAngle = 12.0;

// Screen y grows downwards, so the sine is negated to keep angles counter-clockwise: radius 10 at
// 90 degrees gives centre + (0, -10), the point above. Negative angles need no wrapping.
QPointF Polar(const QPointF &centre, double radius, double screenDegrees) {
    const double radians = qDegreesToRadians(screenDegrees);
    return centre + QPointF(radius * std::cos(radians), -radius * std::sin(radians));
}

// A cone from the centre towards screenDegrees (counter-clockwise from east).
void PaintBeam(QPainter &painter, const QPointF &centre, double radius, double screenDegrees) {
    QPainterPath cone(centre);
    cone.lineTo(Polar(centre, radius, screenDegrees - BeamHalfAngle));
    cone.lineTo(Polar(centre, radius, screenDegrees + BeamHalfAngle));
    cone.closeSubpath();
    // The light fades to nothing at the distance of the cone's two far corners, so the straight
    // edge between them does not show as a hard line.
    QRadialGradient light(centre, radius);
    light.setColorAt(0.0, Beam);
    light.setColorAt(1.0, QColor(Beam.red(), Beam.green(), Beam.blue(), 0));
    painter.fillPath(cone, light);
}

void PaintArm(QPainter &painter, const QPointF &centre, double radius, double screenDegrees) {
    painter.setPen(QPen(Body, 6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, Polar(centre, radius, screenDegrees));
}

void PaintLamp(QPainter &painter, const QPointF &at, bool lit) {
    // The glow goes down first, without an outline, so that the solid bulb drawn below covers its
    // middle.
    if (lit) {
        QRadialGradient glow(at, 14);
        glow.setColorAt(0.0, LampLit);
        glow.setColorAt(1.0, QColor(255, 206, 64, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(at, 14, 14);
    }
    painter.setPen(QPen(Ink, 1));
    painter.setBrush(lit ? LampLit : LampDark);
    painter.drawEllipse(at, 6, 6);
}

// Small degree labels, each centred on its point.
void PaintLabels(QPainter &painter, const QList<std::pair<int, QPointF>> &labels) {
    QFont small = painter.font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    // Brings back the caller's font and pen; without it a second call would shrink the already
    // reduced font again.
    painter.save();
    painter.setFont(small);
    painter.setPen(Faint.darker(130));
    for (const auto &[degrees, at] : labels)
        painter.drawText(QRectF(at - QPointF(16, 8), QSizeF(32, 16)), Qt::AlignCenter,
                         QString::number(degrees));
    painter.restore();
}

// The rounded panel behind a view; drawing stays inside it.
void PaintPanel(QPainter &painter, const QRectF &area) {
    QPainterPath panel;
    panel.addRoundedRect(area, 8, 8);
    painter.fillPath(panel, Panel);
    // The clip outlives this call, so the caller must save the painter before and restore it
    // after. It cuts off the beams, which are longer than the dials, at the panel's edge.
    painter.setClipPath(panel);
}

void PaintCaption(QPainter &painter, const QRectF &area, const QString &text) {
    painter.setPen(Ink);
    painter.drawText(area.adjusted(0, 4, 0, 0), Qt::AlignHCenter | Qt::AlignTop, text);
}

QString ActivityCaption(const HeadModel &model) {
    switch (model.activity()) {
    case HeadModel::Activity::Idle:
        return QStringLiteral("静止");
    case HeadModel::Activity::Moving:
        return QStringLiteral("手动转动");
    case HeadModel::Activity::Positioning:
        return QStringLiteral("定位中");
    case HeadModel::Activity::Track:
        return QStringLiteral("巡迹 %1").arg(model.track());
    case HeadModel::Activity::Cruise:
        return QStringLiteral("巡航");
    }
    // Reached for a value outside the listed ones; the status line then shows nothing in that
    // place.
    return {};
}

} // namespace

// Keeps a reference to the model, so the model must outlive the view. Nothing in this class asks
// for a repaint when the model changes.
HeadView::HeadView(const HeadModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model) {
    setMinimumSize(360, 200);
}

void HeadView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().window());
    // At the minimum size of 360 x 200 this leaves 348 x 188. The status line takes the lowest 26,
    // and the panels become 171 wide each, from x 6 to 177 and from 183 to 354, with a gap of 6
    // between them.
    const QRectF all = QRectF(rect()).adjusted(6, 6, -6, -6);
    const double statusHeight = 26;
    const QRectF views = all.adjusted(0, 0, 0, -statusHeight);
    const QRectF left(views.left(), views.top(), views.width() / 2 - 3, views.height());
    const QRectF right(views.center().x() + 3, views.top(), views.width() / 2 - 3, views.height());
    paintTopView(painter, left);
    paintSideView(painter, right);
    // Works because both views have restored the painter: a clip left over from a panel would hide
    // this text, which lies below the panels.
    paintStatus(painter, QRectF(all.left(), views.bottom(), all.width(), statusHeight));
}

void HeadView::paintTopView(QPainter &painter, const QRectF &area) const {
    painter.save();
    PaintPanel(painter, area);
    PaintCaption(painter, area, QStringLiteral("水平  %1°").arg(m_model.pan(), 0, 'f', 2));

    const QPointF centre = area.center() + QPointF(0, 10);
    // The 30 taken off the height and the centre's shift of 10 downwards make room for the
    // caption. A panel of 171 x 162 gives min(171, 132) / 2 - 12 = 54.
    const double radius = std::min(area.width(), area.height() - 30) / 2 - 12;
    painter.setPen(QPen(Faint, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    for (int mark = 0; mark < 360; mark += 30) {
        // Compass marks run clockwise from the top while Polar runs counter-clockwise from the
        // right, hence the subtraction: mark 90 becomes 0, the right-hand side. Multiples of 90
        // get the longer stroke.
        const double screen = 90.0 - mark;
        const double inner = mark % 90 == 0 ? radius - 9 : radius - 5;
        painter.drawLine(Polar(centre, inner, screen), Polar(centre, radius, screen));
    }
    const double labelRadius = radius - 20;
    PaintLabels(painter, {{0, Polar(centre, labelRadius, 90.0)},
                          {90, Polar(centre, labelRadius, 0.0)},
                          {180, Polar(centre, labelRadius, -90.0)},
                          {270, Polar(centre, labelRadius, 180.0)}});
    // Pan 0 points up the picture and grows clockwise.
    const double screen = 90.0 - m_model.pan();
    // The beam comes before arm, hub and lamp so that these stay on top of it.
    if (m_model.lampOn())
        PaintBeam(painter, centre, radius * 1.6, screen);
    PaintArm(painter, centre, radius - 14, screen);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink);
    painter.drawEllipse(centre, 5, 5);
    // The lamp sits at the arm's tip. Its glow has a radius of 14, the same as the distance left
    // to the ring, so it touches the ring without crossing it.
    PaintLamp(painter, Polar(centre, radius - 14, screen), m_model.lampOn());
    painter.restore();
}

void HeadView::paintSideView(QPainter &painter, const QRectF &area) const {
    painter.save();
    PaintPanel(painter, area);
    PaintCaption(painter, area, QStringLiteral("垂直  %1°").arg(m_model.tilt(), 0, 'f', 2));

    // The pivot is left of the middle because the arc and its labels extend to the right of it.
    const QPointF pivot(area.left() + area.width() * 0.38, area.center().y() + 10);
    const double radius = std::min(area.width() * 0.5, area.height() / 2 - 30);
    // The range of travel, from straight down through level to straight up.
    painter.setPen(QPen(Faint, 1.5, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    const QRectF arc(pivot.x() - radius, pivot.y() - radius, 2 * radius, 2 * radius);
    // drawArc counts in sixteenths of a degree, counter-clockwise from east: it starts at the
    // bottom and sweeps half a turn through the right to the top.
    painter.drawArc(arc, -90 * 16, 180 * 16);
    painter.drawLine(pivot, pivot + QPointF(radius + 6, 0));
    PaintLabels(painter, {{180, pivot + QPointF(18, -radius)},
                          {90, pivot + QPointF(radius + 22, 0)},
                          {0, pivot + QPointF(18, radius)}});
    // Stand and base below the pivot.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Faint);
    // The post ends 2 below the top edge of the base, so no gap shows between them. Both are
    // painted before the arm, which hangs in front of them at tilt 0.
    painter.drawRect(QRectF(pivot.x() - 3, pivot.y(), 6, area.bottom() - 14 - pivot.y()));
    painter.drawRoundedRect(QRectF(pivot.x() - 26, area.bottom() - 16, 52, 8), 3, 3);

    // Tilt already grows counter-clockwise, so it is shifted and not mirrored as pan is: 0 gives
    // -90 (down), 90 gives 0 (level, to the right) and 180 gives 90 (up).
    const double screen = m_model.tilt() - 90.0;
    if (m_model.lampOn())
        PaintBeam(painter, pivot, radius * 1.8, screen);
    PaintArm(painter, pivot, radius - 10, screen);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink);
    painter.drawEllipse(pivot, 5, 5);
    PaintLamp(painter, Polar(pivot, radius - 10, screen), m_model.lampOn());
    painter.restore();
}

void HeadView::paintStatus(QPainter &painter, const QRectF &area) const {
    QStringList presets;
    for (quint8 number : m_model.presetNumbers())
        presets << QString::number(number);
    // The four texts go into one arg() call, which replaces all the places in a single pass, so a
    // percent sign inside an inserted text is not taken for a place.
    const QString text =
        QStringLiteral("灯光：%1    定时：%2    状态：%3    预置位：%4")
            .arg(m_model.lampOn() ? QStringLiteral("开") : QStringLiteral("关"),
                 m_model.scheduleOn() ? QStringLiteral("开") : QStringLiteral("关"),
                 ActivityCaption(m_model),
                 presets.isEmpty() ? QStringLiteral("无") : presets.join(QStringLiteral(", ")));
    painter.setPen(Ink);
    painter.drawText(area, Qt::AlignCenter, text);
}

} // namespace tarvelo::sim
