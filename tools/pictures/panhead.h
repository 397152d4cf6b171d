#pragma once

#include <QRectF>

class QPainter;

// Dark steel reads on light grounds, light steel on the dark icon tile.
enum class HeadShade { Dark, Light };

// The program's emblem: a pan/tilt head seen from the side, its lamp tilted
// upwards and throwing a beam to the right. Drawn into any square box.
void paintPanTiltHead(QPainter &painter, const QRectF &box, HeadShade shade);
