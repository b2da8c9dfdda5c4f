#pragma once
// An invisible item over the staff preview's clef that only carries a tool tip.
#include <QGraphicsItem>

namespace VltHelper {

class ClefItemH : public QGraphicsItem
{
public:
    ClefItemH(qreal width, qreal height, QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    qreal m_width;
    qreal m_height;
};

} // namespace VltHelper
