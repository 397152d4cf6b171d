#pragma once

#include <QWidget>

namespace tarvelo::sim {

class HeadModel;

// The head drawn twice: from above with the pan direction (0° at the top,
// clockwise), and from the side with the tilt (0° down, 90° level, 180° up).
// The lamp's beam shows in both while it is lit.
class HeadView : public QWidget {
    Q_OBJECT

public:
    explicit HeadView(const HeadModel &model, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {460, 250}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintTopView(QPainter &painter, const QRectF &area) const;
    void paintSideView(QPainter &painter, const QRectF &area) const;
    void paintStatus(QPainter &painter, const QRectF &area) const;

    const HeadModel &m_model;
};

} // namespace tarvelo::sim
